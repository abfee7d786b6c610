// SPDX-License-Identifier: MIT
#pragma once
// One function per command of sonvelle-cli; each returns the exit status
// (0 success, 1 the camera refused or could not be reached / nothing found, 2 usage).
int RunDiscover(int argc, char** argv);
int RunUpload(int argc, char** argv);
int RunList(int argc, char** argv);
int RunPlay(int argc, char** argv);
int RunStop(int argc, char** argv);
int RunTargets(int argc, char** argv);
int RunCameras(int argc, char** argv);
int RunPrepare(int argc, char** argv);
int RunAnnounce(int argc, char** argv);
int RunSchedule(int argc, char** argv);
