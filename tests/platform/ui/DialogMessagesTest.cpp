// SPDX-License-Identifier: MIT
// Posted and sent messages, tasks, timers and the system menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QThread>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/ui/Dialog.h"
#include "tests/platform/ui/RecordingDialog.h"
#include "tests/support/TestApplication.h"
#include "tests/support/WaitUntil.h"

using namespace platform::ui;
using namespace testui;
using sonvelle::test::SpinFor;
using sonvelle::test::WaitUntil;
using testui::Received;
using testui::RecordingDialog;

namespace {

TEST(DialogMessages, PostedFromAnotherThreadArriveInOrderOnTheDialogThread) {
  RecordingDialog dlg;
  ASSERT_TRUE(dlg.Create());
  std::vector<Received> expected;
  for (int i = 0; i < 200; ++i)
    expected.push_back({i % 2 ? WM_PAGE_DONE : WM_USER + 7, uintptr_t(i % 3), intptr_t(i)});
  std::thread poster([&] {
    for (const Received& r : expected) dlg.PostMessage(r.message, r.wParam, r.lParam);
  });
  poster.join();
  EXPECT_TRUE(dlg.m_messages.empty());  // nothing runs before the loop turns
  ASSERT_TRUE(WaitUntil([&] { return dlg.m_messages.size() == expected.size(); }));
  EXPECT_EQ(dlg.m_messages, expected);
  EXPECT_EQ(dlg.m_handlerThread, dlg.thread());
}

TEST(DialogMessages, TasksShareTheQueueWithMessages) {
  RecordingDialog dlg;
  ASSERT_TRUE(dlg.Create());
  std::vector<int> order;
  dlg.PostMessage(WM_PAGE_DONE, 0, 1);
  dlg.PostTask([&] { order.push_back(int(dlg.m_messages.size())); });
  dlg.PostMessage(WM_PAGE_DONE, 0, 2);
  dlg.PostTask([&] { order.push_back(int(dlg.m_messages.size())); });
  ASSERT_TRUE(WaitUntil([&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(DialogMessages, SendFromAWorkerWaitsForTheHandlerOnTheDialogThread) {
  RecordingDialog dlg;
  ASSERT_TRUE(dlg.Create());
  std::atomic<intptr_t> answer{0};
  std::atomic<bool> handledBeforeReturn{false};
  std::thread worker([&] {
    answer = dlg.SendMessage(WM_USER + 7, 3, 21);
    handledBeforeReturn = dlg.m_messages.size() == 1;
  });
  ASSERT_TRUE(WaitUntil([&] { return answer.load() != 0; }));
  worker.join();
  EXPECT_EQ(answer.load(), 42);
  EXPECT_TRUE(handledBeforeReturn.load());
  EXPECT_EQ(dlg.m_handlerThread, dlg.thread());
  // On the dialog's own thread the handler runs at once.
  EXPECT_EQ(dlg.SendMessage(WM_USER + 8, 0, 5), 10);
  EXPECT_EQ(dlg.m_messages.size(), 2u);
}

TEST(DialogMessages, ASentTaskWaitsItsTurnBehindWhatWasPostedBeforeIt) {
  RecordingDialog dlg;
  ASSERT_TRUE(dlg.Create());
  std::atomic<size_t> seenBeforeTask{99};
  std::atomic<bool> ranOnDialogThread{false};
  std::atomic<bool> returned{false};
  std::thread worker([&] {
    dlg.PostMessage(WM_PAGE_DONE, 0, 1);
    dlg.SendTask([&] {
      seenBeforeTask = dlg.m_messages.size();
      ranOnDialogThread = QThread::currentThread() == dlg.thread();
    });
    returned = true;
  });
  ASSERT_TRUE(WaitUntil([&] { return returned.load(); }));
  worker.join();
  EXPECT_EQ(seenBeforeTask.load(), 1u);
  EXPECT_TRUE(ranOnDialogThread.load());
}

TEST(DialogMessages, DispatchRoutesTheWindowMessagesToTheirHandlers) {
  RecordingDialog dlg;
  ASSERT_TRUE(dlg.Create());
  dlg.Dispatch(WM_COMMAND, 77, 0);
  dlg.Dispatch(WM_TIMER, 78, 0);
  dlg.Dispatch(WM_SYSCOMMAND, 16, 0);
  EXPECT_EQ(dlg.m_commands, std::vector<int>{77});
  EXPECT_EQ(dlg.m_timers, std::vector<uint32_t>{78});
  EXPECT_EQ(dlg.m_sysCommands, std::vector<uint32_t>{16});
  EXPECT_TRUE(dlg.m_messages.empty());
  EXPECT_FALSE(dlg.IsEnded());
  // The close command ends up as Cancel through the default processing.
  dlg.Dispatch(WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(dlg.m_closes, 1);
  EXPECT_TRUE(dlg.IsEnded());
  EXPECT_EQ(dlg.EndResult(), IDCANCEL);
}

TEST(DialogMessages, TimersFireByIdentifierUntilKilled) {
  RecordingDialog dlg;
  ASSERT_TRUE(dlg.Create());
  ASSERT_TRUE(dlg.SetTimer(7, 15));
  ASSERT_TRUE(dlg.SetTimer(9, 15));
  ASSERT_TRUE(WaitUntil([&] {
    return std::count(dlg.m_timers.begin(), dlg.m_timers.end(), 7u) >= 3 &&
           std::count(dlg.m_timers.begin(), dlg.m_timers.end(), 9u) >= 3;
  }));
  EXPECT_TRUE(dlg.KillTimer(7));
  EXPECT_FALSE(dlg.KillTimer(7));
  EXPECT_FALSE(dlg.HasTimer(7));
  SpinFor(30);
  const auto sevens = std::count(dlg.m_timers.begin(), dlg.m_timers.end(), 7u);
  const auto nines = std::count(dlg.m_timers.begin(), dlg.m_timers.end(), 9u);
  // Timer 9 firing several times more is the window in which 7 must stay quiet.
  ASSERT_TRUE(WaitUntil(
      [&] { return std::count(dlg.m_timers.begin(), dlg.m_timers.end(), 9u) >= nines + 5; }));
  EXPECT_EQ(std::count(dlg.m_timers.begin(), dlg.m_timers.end(), 7u), sevens);
  EXPECT_TRUE(dlg.KillTimer(9));
}

TEST(DialogMessages, SystemMenuItemsSendTheirCommands) {
  RecordingDialog dlg(window::kTemplate);
  ASSERT_TRUE(dlg.Create());
  dlg.AppendSystemMenuItem(16, QStringLiteral("&About Sonvelle..."));
  const QList<QAction*> actions = dlg.SystemMenu()->actions();
  ASSERT_EQ(actions.size(), 3);
  EXPECT_TRUE(actions[1]->isSeparator());
  EXPECT_EQ(actions[2]->text(), QStringLiteral("&About Sonvelle..."));
  actions[2]->trigger();
  EXPECT_EQ(dlg.m_sysCommands, std::vector<uint32_t>{16});
  EXPECT_FALSE(dlg.IsEnded());
  actions[0]->trigger();  // Close
  EXPECT_EQ(dlg.m_sysCommands, (std::vector<uint32_t>{16, SC_CLOSE}));
  EXPECT_EQ(dlg.m_closes, 1);
  EXPECT_EQ(dlg.EndResult(), IDCANCEL);
}

}  // namespace
