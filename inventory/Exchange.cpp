// SPDX-License-Identifier: MIT
#include "inventory/Exchange.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>
#include <algorithm>
#include <map>

#include "inventory/CameraFields.h"
#include "inventory/CameraJson.h"
#include "inventory/CsvText.h"
#include "inventory/InventoryFile.h"
#include "inventory/JsonSpans.h"

namespace inventory {

namespace {

const QByteArray kColumns[] = {"name",     "mac",    "host",      "port",       "model",
                               "firmware", "groups", "last_seen", "last_result"};
constexpr size_t kColumnCount = std::size(kColumns);
// Added at the end, and only to an export that holds a stream camera: one of slot cameras
// alone reads as before, by any reader of the nine columns.
const QByteArray kStreamColumns[] = {"rtsp", "credentialsFile"};
constexpr size_t kStreamColumnCount = std::size(kStreamColumns);

std::vector<QByteArray> Header(bool withStreams) {
  std::vector<QByteArray> header(std::begin(kColumns), std::end(kColumns));
  if (withStreams)
    header.insert(header.end(), std::begin(kStreamColumns), std::end(kStreamColumns));
  return header;
}

Error LineError(int line, const QString& why) {
  return Fail(ErrorKind::Invalid, QStringLiteral("line %1: %2").arg(line).arg(why));
}

int LineAt(const QByteArray& text, qsizetype offset) {
  return int(text.left(offset).count('\n')) + 1;
}

// Exact: the toolkit's plain decoding drops a byte order mark that opens a field.
bool DecodeUtf8(const QByteArray& bytes, QString* out) {
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
  *out = decoder(bytes);
  return !decoder.hasError() && out->toUtf8() == bytes;
}

// The camera a CSV record describes; empty when it is one, else why not.
QString CameraFromCsv(const CsvRecord& record, const std::vector<QByteArray>& header,
                      Camera* camera) {
  if (record.fields.size() != header.size())
    return QStringLiteral("%1 fields, not %2").arg(record.fields.size()).arg(header.size());
  QString text[kColumnCount + kStreamColumnCount];
  for (size_t i = 0; i < header.size(); ++i) {
    if (!DecodeUtf8(record.fields[i], &text[i]))
      return QStringLiteral("%1 is not UTF-8 text").arg(QLatin1String(header[i]));
  }
  Camera out;
  out.name = text[0];
  out.mac = text[1];
  out.host = text[2];
  bool ok = false;
  const uint port = text[3].toUInt(&ok, 10);
  if (!ok || text[3].startsWith(u'+') || port < 1 || port > 65535)
    return QStringLiteral("port '%1' is no number from 1 to 65535").arg(text[3]);
  out.port = uint16_t(port);
  out.model = text[4];
  out.firmware = text[5];
  if (!text[6].isEmpty()) {
    const QStringList groups = text[6].split(u';');
    if (groups.size() > kMaxGroupsPerCamera)
      return QStringLiteral("more than %1 groups").arg(kMaxGroupsPerCamera);
    for (const QString& group : groups) out.groups.insert(group);
  }
  out.lastSeen = text[7];
  out.lastResult = text[8];
  out.rtsp = text[9];
  out.credentialsFile = text[10];
  if (const QString problem = CheckCamera(&out); !problem.isEmpty()) return problem;
  *camera = out;
  return {};
}

// A camera listed twice is refused, naming both lines: which one to keep is the user's call.
QString Duplicate(std::map<QString, int>* seen, const Camera& camera, int line) {
  const auto [it, added] = seen->emplace(CameraKey(camera), line);
  if (added) return {};
  return QStringLiteral("camera %1 is listed before, on line %2")
      .arg(CameraKey(camera))
      .arg(it->second);
}

Error ParseCsv(const QByteArray& text, std::vector<Camera>* cameras) {
  std::vector<CsvRecord> records;
  int errorLine = 0;
  QString why;
  if (!ReadCsv(text, size_t(kMaxCameras) + 1, &records, &errorLine, &why))
    return LineError(errorLine, why);
  if (records.empty()) return LineError(1, QStringLiteral("no header line"));
  if (records.size() > size_t(kMaxCameras) + 1)
    return Fail(ErrorKind::Limit, QStringLiteral("more than %1 cameras").arg(kMaxCameras));
  const std::vector<QByteArray> header = Header(records.front().fields.size() > kColumnCount);
  if (records.front().fields != header)
    return LineError(records.front().line,
                     QStringLiteral("the header is not %1 (with %2 at its end for stream cameras)")
                         .arg(QString::fromLatin1(CsvRecordText(Header(false)).trimmed()),
                              QString::fromLatin1(CsvRecordText({std::begin(kStreamColumns),
                                                                 std::end(kStreamColumns)})
                                                      .trimmed())));
  std::map<QString, int> seen;
  for (size_t i = 1; i < records.size(); ++i) {
    Camera camera;
    QString problem = CameraFromCsv(records[i], header, &camera);
    if (problem.isEmpty()) problem = Duplicate(&seen, camera, records[i].line);
    if (!problem.isEmpty()) return LineError(records[i].line, problem);
    cameras->push_back(camera);
  }
  return {};
}

Error ParseJsonArray(const QByteArray& text, std::vector<Camera>* cameras) {
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
  if (parseError.error != QJsonParseError::NoError)
    return LineError(LineAt(text, parseError.offset),
                     QStringLiteral("not JSON (%1)").arg(parseError.errorString()));
  const QJsonArray array = document.array();
  if (array.size() > kMaxCameras)
    return Fail(ErrorKind::Limit, QStringLiteral("more than %1 cameras").arg(kMaxCameras));
  const std::vector<Span> elements = ArrayElements(text, Span{0, text.size()});
  std::map<QString, int> seen;
  for (qsizetype i = 0; i < array.size(); ++i) {
    const int line = i < qsizetype(elements.size()) ? LineAt(text, elements[i].begin) : 1;
    Camera camera;
    QString problem = CameraFromJson(array[i], &camera, UnknownKeys::Refuse);
    if (problem.isEmpty()) problem = Duplicate(&seen, camera, line);
    if (!problem.isEmpty())
      return LineError(line, QStringLiteral("entry %1: %2").arg(i).arg(problem));
    cameras->push_back(camera);
  }
  return {};
}

Error ParseInventoryText(const QByteArray& text, std::vector<Camera>* cameras) {
  Inventory inventory;
  if (Error parsed = ParseInventoryFile(text, &inventory); !parsed.ok()) return parsed;
  if (const std::vector<Damage> damage = inventory.damage(); !damage.empty())
    return Fail(ErrorKind::Invalid,
                QStringLiteral("entry %1: %2").arg(damage.front().index).arg(damage.front().cause));
  *cameras = inventory.cameras();
  return {};
}

}  // namespace

QByteArray ExportCsv(const std::vector<Camera>& cameras) {
  const bool streams = std::any_of(cameras.begin(), cameras.end(), IsStreamCamera);
  QByteArray out = CsvRecordText(Header(streams));
  for (const Camera& camera : cameras) {
    QStringList groups(camera.groups.begin(), camera.groups.end());
    std::vector<QByteArray> fields = {camera.name.toUtf8(),       camera.mac.toUtf8(),
                                      camera.host.toUtf8(),       QByteArray::number(camera.port),
                                      camera.model.toUtf8(),      camera.firmware.toUtf8(),
                                      groups.join(u';').toUtf8(), camera.lastSeen.toUtf8(),
                                      camera.lastResult.toUtf8()};
    if (streams) {
      fields.push_back(camera.rtsp.toUtf8());
      fields.push_back(camera.credentialsFile.toUtf8());
    }
    out += CsvRecordText(fields);
  }
  return out;
}

QByteArray ExportJson(const std::vector<Camera>& cameras) {
  QByteArray out = "[";
  for (size_t i = 0; i < cameras.size(); ++i) {
    out += i == 0 ? "\n  " : ",\n  ";
    out += CameraToJson(cameras[i]);
  }
  out += cameras.empty() ? "]\n" : "\n]\n";
  return out;
}

Error ParseImport(const QByteArray& text, std::vector<Camera>* cameras) {
  cameras->clear();
  if (text.size() > kMaxFileBytes)
    return Fail(ErrorKind::Limit, QStringLiteral("larger than %1 bytes").arg(kMaxFileBytes));
  const QByteArray body = text.startsWith("\xEF\xBB\xBF") ? text.mid(3) : text;
  const QByteArray start = body.trimmed().left(1);
  // Asked of the whole text, so that the byte named is the file's own.
  const QString problem = start == "[" || start == "{" ? JsonTextProblem(text) : Utf8Problem(text);
  if (!problem.isEmpty()) return Fail(ErrorKind::Invalid, problem);
  std::vector<Camera> read;
  Error result = start == "["   ? ParseJsonArray(body, &read)
                 : start == "{" ? ParseInventoryText(body, &read)
                                : ParseCsv(body, &read);
  if (!result.ok()) return result;
  // An exchange carries what a camera is (name, address, model, groups, last seen and result);
  // what Sonvelle keeps of it (health, card contents, offsets, a newer writer's members) stays
  // with the inventory that learnt it, so that every form of export reads back the same.
  for (Camera& camera : read) {
    camera.record = CameraRecord();
    camera.health = HealthRecord();
  }
  *cameras = std::move(read);
  return result;
}

}  // namespace inventory
