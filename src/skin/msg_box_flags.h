#pragma once

// Message-box flags and results, with the values of the classic platform message box.
namespace MsgBoxFlags {
inline constexpr unsigned kOk = 0;
inline constexpr unsigned kOkCancel = 1;
inline constexpr unsigned kAbortRetryIgnore = 2;
inline constexpr unsigned kYesNoCancel = 3;
inline constexpr unsigned kYesNo = 4;
inline constexpr unsigned kRetryCancel = 5;
inline constexpr unsigned kIconError = 16;
inline constexpr unsigned kIconQuestion = 32;
inline constexpr unsigned kIconWarning = 48;
inline constexpr unsigned kIconInformation = 64;
} // namespace MsgBoxFlags

namespace MsgBoxResult {
inline constexpr int kNone = 0;
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2;
inline constexpr int kAbort = 3;
inline constexpr int kRetry = 4;
inline constexpr int kIgnore = 5;
inline constexpr int kYes = 6;
inline constexpr int kNo = 7;
} // namespace MsgBoxResult
