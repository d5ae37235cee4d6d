#pragma once

#include <QApplication>

#include <memory>

namespace krachberg {

// The application of a program with windows, on the display: null, with one line on stderr
// saying so, when there is none or it cannot be opened (window names the window in that
// line). argc must outlive the application.
std::unique_ptr<QApplication> openWindowApplication(int& argc, char** argv, const char* window);

} // namespace krachberg
