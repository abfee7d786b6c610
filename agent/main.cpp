// SPDX-License-Identifier: MIT
#include <QStringList>

#include "agent/AgentMain.h"

int main(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args.append(QString::fromLocal8Bit(argv[i]));
  return agent::RunAgent(args);
}
