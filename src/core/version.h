#pragma once
// Version texts shown in the banner, the console and crash reports; fixed
// when the build is configured.

const char *GetVersionString();
const char *GetGitDescription();
// The 40-digit revision identifier of the sources.
const char *GetGitHash();
// The revision's date and time, "YYYY-MM-DD HH:MM:SS +0100" style.
const char *GetGitTime();
