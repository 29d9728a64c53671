#pragma once
#include <exception>
#include <functional>
#include <string>

// What the history store tells the user once, beside a failed write: a file of recent rows
// set aside, rows a fold refused. Told on the thread where it happened.
using HistoryNoticeHandler = std::function<void(const std::string& text)>;

// Sets the handler and gives it what was told before it was set.
void SetHistoryNoticeHandler(HistoryNoticeHandler handler);
void TellHistoryNotice(const std::string& text);

// A failure text: what failed in Chinese, then the engine's or the system's own words in
// parentheses ("历史数据库正忙（database is locked）").
std::string FailureText(const std::string& what, const std::exception& cause);
std::string FailureText(const std::string& what, const std::string& cause);
