// One line on a terminal's error output that tells how far a long conversion has come.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

namespace imbrel_tool {

// True when the standard error output is a terminal, where a line can be drawn over.
bool ErrorOutputIsTerminal();

// "2 of 5 done, converting photos/c.imb (12.4 s)", drawn over itself, and redrawn by a thread of
// its own while a document converts so that the time moves. A line that is not shown draws nothing.
class ProgressLine {
public:
    ProgressLine(std::ostream& terminal, std::size_t total, bool shown);
    // Clears the line and joins the thread.
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Shows the line for the document after `done` finished ones.
    void Converting(std::size_t done, const std::string& name);
    // Clears the line, so that other output can go to the terminal; Converting shows it again.
    void Hide();

private:
    void Draw();   // with mutex_ held
    void Clear();  // with mutex_ held
    void Redraw();

    std::ostream& terminal_;
    const std::size_t total_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool visible_ = false;
    std::size_t done_ = 0;
    std::string name_;
    std::size_t drawnLength_ = 0;
    std::thread redrawer_;  // started by the constructor once every member it reads is there
};

}  // namespace imbrel_tool
