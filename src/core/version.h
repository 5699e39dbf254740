#pragma once
// Version texts shown in the banner, the console and crash reports.

const char *GetVersionString();
const char *GetGitHash();
const char *GetGitTime();
