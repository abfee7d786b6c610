// SPDX-License-Identifier: MIT
// Cancel in the progress dialog against a camera that never answers its
// upload: the request in flight is abandoned, the job ends with "File upload
// is cancelled.", and the receive time-out lease is shared with a command-line
// upload running at the same time, so the user's value comes back only when
// both have ended.
#include <csignal>

#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "http/ReceiveTimeout.h"
#include "music/DlgUpload.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/CamSimProcess.h"

namespace testapp {
namespace {

using sonvelle::test::CamSimProcess;

constexpr int32_t kUserValue = 45000;
constexpr int32_t kUploadValue = 30000000;

class UploadCancelTest : public MainWindowTest {
 protected:
  int Holders() const {
    QFile f(m_dir.filePath(QStringLiteral("registry")));
    return f.open(QIODevice::ReadOnly) ? int(f.readAll().count("Holder")) : 0;
  }
};

TEST_F(UploadCancelTest, CancelOrEscapeAbandonsAHungUpload) {
  CamSimProcess hanging({"--hang-upload"});
  ASSERT_TRUE(hanging.Started()) << hanging.Error();
  ASSERT_EQ(http::SetReceiveTimeout(kUserValue), 0);
  ChooseCamera(QString::fromStdString(hanging.Host()), hanging.Port(), QStringLiteral("QVM-445T"),
               QStringLiteral("2.10"));
  const QString song =
      MakeFile(QStringLiteral("one.mp3"), QByteArray("ID3") + QByteArray(5000, 'x'));
  ChooseSlotFile(1, song);
  ChooseSlotFile(4, song);

  for (bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "Cancel");
    // A command-line upload holds the lease already and outlasts the dialog.
    QProcess cli;
    cli.start(QString::fromStdString(sonvelle::test::BinPath("sonvelle-cli")),
              {"upload", "--camera", QStringLiteral("127.0.0.1:%1").arg(hanging.Port()), "--slot",
               "2", song});
    ASSERT_TRUE(cli.waitForStarted(10000));
    ASSERT_TRUE(WaitUntil([&] { return Holders() == 1; }, 20000));

    m_dlg->EnableDlgItem(kPlayButton1,
                         true);  // slot 1's Play: the cancelled upload leaves it as it is
    m_script->Clear();
    m_script->QueueAnswer(QStringLiteral("File upload is cancelled."), IDOK);
    bool cancelShown = false;
    bool pressed = false;
    ModalWatcher watcher([&](QWidget* w) {
      auto* upload = dynamic_cast<CDlgUpload*>(w);
      if (!upload || pressed) return;
      auto* bar = upload->Item<QProgressBar>(res::upload::kProgressBar);
      // Pressed once the first file's body is out and the camera sits on it.
      if (bar == nullptr || bar->value() < 1000 || Holders() != 2) return;
      pressed = true;
      auto* cancel = upload->Item<QPushButton>(res::upload::kCancelButton);
      cancelShown = cancel != nullptr && cancel->isVisible() && cancel->isEnabled() &&
                    cancel->text() == QStringLiteral("Cancel");
      if (escape)
        QTest::keyClick(upload, Qt::Key_Escape);
      else if (cancel)
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    Click(kUploadAllButton);  // Upload: slots 1 and 4

    EXPECT_TRUE(pressed);
    EXPECT_TRUE(cancelShown);
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("File upload is cancelled.")});
    EXPECT_EQ(m_dlg->m_uploadResult, 0);
    EXPECT_TRUE(m_dlg->IsDlgItemEnabled(kPlayButton1));
    EXPECT_FALSE(m_dlg->IsDlgItemEnabled(kPlayButton4)) << "slot 4 was never attempted";
    EXPECT_EQ(http::GetReceiveTimeout(), kUploadValue) << "the command-line upload still runs";

    ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
    ASSERT_TRUE(cli.waitForFinished(20000));
    EXPECT_EQ(cli.exitCode(), 130);
    EXPECT_EQ(http::GetReceiveTimeout(), kUserValue);
    EXPECT_EQ(Holders(), 0);
    EXPECT_TRUE(m_dlg->isEnabled());
  }
}

}  // namespace
}  // namespace testapp
