// SPDX-License-Identifier: MIT
#include "cli/reports/SitesView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringList>
#include <vector>

#include "cli/reports/JsonLine.h"
#include "fleet/ShownText.h"

namespace {

// Gathers messages about sites and cameras into a map and renders it as a table or as JSON. Take
// sorts a message by its topic, checks it and stores it; camera payloads go through
// ReadCameraState, which yields either the fields or a problem text. Table and Json then read the
// same map and change nothing, so they can be called at any point and show what has been taken so
// far. A camera is known by the 12 lowercase hex digits in its topic, not by what its payload
// claims.
bool IsKey(const QString& key) {
  if (key.size() != 12) return false;
  for (const QChar c : key)
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
  return true;
}

bool IsSite(const QString& site) { return !site.isEmpty() && site.size() <= 64; }

struct Field {
  const char* name;
  QString SiteCamera::*member;
};
// Both the reader and Json walk this table, so a field added here is read and written under the
// same key. Table names its columns itself.
constexpr Field kFields[] = {
    {"name", &SiteCamera::name},          {"mac", &SiteCamera::mac},
    {"address", &SiteCamera::address},    {"state", &SiteCamera::state},
    {"cause", &SiteCamera::cause},        {"since", &SiteCamera::since},
    {"last_seen", &SiteCamera::lastSeen}, {"last_result", &SiteCamera::lastResult},
};

}  // namespace

// Fields are filled into a separate value that is returned only when all of them pass. Otherwise
// the result carries just the problem, never a half-read camera.
SiteCamera ReadCameraState(const QByteArray& payload) {
  SiteCamera camera;
  // Checked before parsing, so an oversized payload costs no parsing work.
  if (payload.size() > kMaxCameraStateBytes) {
    camera.problem = QStringLiteral("its state is larger than %1 bytes").arg(kMaxCameraStateBytes);
    return camera;
  }
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(payload, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) {
    camera.problem = QStringLiteral("its state is not a JSON object");
    return camera;
  }
  const QJsonObject o = doc.object();
  SiteCamera read;
  for (const Field& f : kFields) {
    const QJsonValue v = o.value(QLatin1String(f.name));
    // A missing or null field is allowed and stays empty. For "state" that still ends in a
    // refusal, because an empty text is not among the accepted states below.
    if (v.isUndefined() || v.isNull()) continue;
    if (!v.isString() || v.toString().size() > kMaxStateFieldChars) {
      camera.problem = QStringLiteral("its \"%1\" is not a string of at most %2 characters")
                           .arg(QLatin1String(f.name))
                           .arg(kMaxStateFieldChars);
      return camera;
    }
    read.*f.member = v.toString();
  }
  static const QStringList kStates{QStringLiteral("online"), QStringLiteral("offline"),
                                   QStringLiteral("unknown")};
  if (!kStates.contains(read.state)) {
    camera.problem = QStringLiteral("its \"state\" is none of online, offline, unknown");
    return camera;
  }
  return read;
}

bool SitesView::Take(const QString& topic, const QByteArray& payload, QString* why) {
  const QStringList levels = topic.split(u'/');
  // value() gives an empty string for a level that is not there, so a topic without a slash is
  // refused here instead of reading past the list.
  if (levels.value(0) != u"sonvelle" || !IsSite(levels.value(1))) {
    *why = QStringLiteral("not a site's topic");
    return false;
  }
  const QString site = levels[1];
  if (levels.size() == 3 && levels[2] == u"status") {
    // Accepted, but nothing is stored, so an empty status does not make a site appear.
    if (payload.isEmpty()) return true;  // cleared
    if (payload.size() > kMaxSiteStatusBytes || (payload != "online" && payload != "offline")) {
      *why =
          QStringLiteral("site %1: its status is neither online nor offline").arg(ShownText(site));
      return false;
    }
    m_sites[site].status = QString::fromLatin1(payload);
    return true;
  }
  if (levels.size() == 5 && levels[2] == u"camera" && levels[4] == u"state" && IsKey(levels[3])) {
    if (payload.isEmpty()) return true;  // a camera that left
    auto& cameras = m_sites[site].cameras;
    // The limit counts cameras over all sites and stops only new ones; a camera already held keeps
    // being updated when the limit is reached.
    if (!cameras.count(levels[3]) && m_cameras >= kMaxSitesCameras) {
      *why = QStringLiteral("more than %1 cameras: the others are left out").arg(kMaxSitesCameras);
      return false;
    }
    // Must come before the assignment below, which inserts the key: counted afterwards, a new
    // camera would look like a known one and the total would never grow.
    m_cameras += cameras.count(levels[3]) ? 0 : 1;
    // The newest message replaces the old state even when it cannot be read; the camera then shows
    // its problem.
    cameras[levels[3]] = ReadCameraState(payload);
    return true;
  }
  *why = QStringLiteral("not a site's status or a camera's state");
  return false;
}

// All rows are collected first, because a column's width is known only once its longest cell has
// been seen. The maps keep sites and cameras sorted by key, whatever order the messages came in.
QString SitesView::Table() const {
  std::vector<QStringList> rows{{QStringLiteral("SITE"), QStringLiteral("AGENT"),
                                 QStringLiteral("CAMERA"), QStringLiteral("MAC"),
                                 QStringLiteral("ADDRESS"), QStringLiteral("STATE"),
                                 QStringLiteral("SINCE"), QStringLiteral("CAUSE")}};
  const QString none = QStringLiteral("-");
  auto shown = [&](const QString& text) { return text.isEmpty() ? none : ShownText(text); };
  for (const auto& [site, seen] : m_sites) {
    const QString status = seen.status.isEmpty() ? QStringLiteral("unknown") : seen.status;
    // A site without cameras still gets a row, so its agent's status is not lost.
    if (seen.cameras.empty())
      rows.push_back({ShownText(site), status, none, none, none, none, none, none});
    for (const auto& [key, c] : seen.cameras) {
      if (!c.problem.isEmpty()) {
        // The key from the topic stands in the MAC column, as the payload gave nothing to identify
        // the camera by.
        rows.push_back({ShownText(site), status, none, key, none, QStringLiteral("unreadable"),
                        none, c.problem});
        continue;
      }
      rows.push_back({ShownText(site), status, shown(c.name), shown(c.mac.isEmpty() ? key : c.mac),
                      shown(c.address), shown(c.state), shown(c.since), shown(c.cause)});
    }
  }
  std::vector<qsizetype> widths(rows[0].size(), 0);
  for (const QStringList& row : rows)
    for (qsizetype i = 0; i < row.size(); ++i)
      widths[size_t(i)] = std::max(widths[size_t(i)], row[i].size());
  QString text;
  for (const QStringList& row : rows) {
    QString line;
    // Each cell is padded to its column's width plus 2, so a widest cell of 6 characters gives a
    // column of 8. The last one is left unpadded to avoid trailing spaces.
    for (qsizetype i = 0; i < row.size(); ++i)
      line += i + 1 < row.size() ? row[i].leftJustified(widths[size_t(i)] + 2) : row[i];
    text += line + u'\n';
  }
  return text;
}

// A camera carries either its key and a problem, or its key and all the fields, with an empty
// string for one that was not sent. Text is not passed through ShownText as in the table; JsonLine
// does the escaping.
QByteArray SitesView::Json() const {
  QJsonArray sites;
  for (const auto& [site, seen] : m_sites) {
    QJsonArray cameras;
    for (const auto& [key, c] : seen.cameras) {
      QJsonObject o{{QStringLiteral("key"), key}};
      if (!c.problem.isEmpty()) {
        o.insert(QStringLiteral("problem"), c.problem);
      } else {
        for (const Field& f : kFields) o.insert(QLatin1String(f.name), c.*f.member);
      }
      cameras.append(o);
    }
    sites.append(QJsonObject{
        {QStringLiteral("site"), site},
        {QStringLiteral("status"), seen.status.isEmpty() ? QStringLiteral("unknown") : seen.status},
        {QStringLiteral("cameras"), cameras}});
  }
  return JsonLine(QJsonObject{{QStringLiteral("sites"), sites}});
}
