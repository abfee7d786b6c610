#pragma once
// Points the registry store of this test process at a file of its own, so
// tests running in parallel never share settings or touch the user's.
#include <QString>
#include <QTemporaryDir>
#include <cstdlib>

class PrivateRegistry {
 public:
  PrivateRegistry() : m_previous(qgetenv("SONVELLE_REGISTRY_FILE")) {
    m_hadPrevious = qEnvironmentVariableIsSet("SONVELLE_REGISTRY_FILE");
    m_path = m_dir.path() + QStringLiteral("/registry");
    ::setenv("SONVELLE_REGISTRY_FILE", m_path.toLocal8Bit().constData(), 1);
  }
  ~PrivateRegistry() {
    if (m_hadPrevious)
      ::setenv("SONVELLE_REGISTRY_FILE", m_previous.constData(), 1);
    else
      ::unsetenv("SONVELLE_REGISTRY_FILE");
  }
  PrivateRegistry(const PrivateRegistry&) = delete;
  PrivateRegistry& operator=(const PrivateRegistry&) = delete;

  const QString& path() const { return m_path; }
  QString folder() const { return m_dir.path(); }

 private:
  QByteArray m_previous;
  bool m_hadPrevious = false;
  QTemporaryDir m_dir;
  QString m_path;
};
