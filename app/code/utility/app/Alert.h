#pragma once
#include <string>

// The string category that shows a text in an alert with the single button "确定". Callable from
// any thread: the alert is built and shown on the main thread after the caller has gone on.
void showAlert(const std::string& message);
void showAlert(const std::string& message, const std::string& title);
