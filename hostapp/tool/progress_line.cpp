// The progress line: drawn with a carriage return over what it drew before, padded to cover it.
#include "hostapp/tool/progress_line.h"

#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <sstream>
#include <system_error>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace imbrel_tool {

namespace {

// Longer lines would wrap on a terminal of 80 columns and could no longer be drawn over.
constexpr std::size_t kLongestLine = 79;
// The longest the shown time stands still while one document converts. Shutdown does not wait this
// long, as the destructor wakes the thread.
constexpr std::chrono::milliseconds kRedrawEvery{250};

}  // namespace

bool ErrorOutputIsTerminal() {
#if defined(_WIN32)
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

ProgressLine::ProgressLine(std::ostream& terminal, std::size_t total, bool shown) : terminal_(terminal), total_(total) {
    // A thread the system refuses leaves the line out, not the conversion.
    try {
        // The destructor, Converting and Hide test joinable() first, so a line that is not shown,
        // or whose thread did not start, writes nothing.
        if (shown) redrawer_ = std::thread([this] { Redraw(); });
    } catch (const std::system_error&) {
    }
}

ProgressLine::~ProgressLine() {
    if (!redrawer_.joinable()) return;
    {
        const std::lock_guard lock(mutex_);
        // Set under the mutex together with Clear, so that Redraw cannot draw the line again once
        // it is cleared.
        stopping_ = true;
        Clear();
    }
    // The lock is given back before the join: Redraw needs the mutex to return from its wait, and
    // would never end if it were still held here.
    wake_.notify_one();
    redrawer_.join();
}

void ProgressLine::Converting(std::size_t done, const std::string& name) {
    if (!redrawer_.joinable()) return;
    const std::lock_guard lock(mutex_);
    done_ = done;
    name_ = name;
    visible_ = true;
    Draw();
}

void ProgressLine::Hide() {
    if (!redrawer_.joinable()) return;
    const std::lock_guard lock(mutex_);
    Clear();
    // Keeps the thread's next redraw from putting the line back among the other output.
    visible_ = false;
}

void ProgressLine::Draw() {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::ostringstream time;
    time << " (" << std::fixed << std::setprecision(1) << seconds << " s)";
    const std::string head = std::to_string(done_) + " of " + std::to_string(total_) + " done, converting ";
    std::string name = name_;
    // The inner min keeps the unsigned subtraction from wrapping when head and time alone pass the
    // limit. "2 of 5 done, converting " and " (12.4 s)" take 24 and 9, which leaves 46 for the
    // name.
    const std::size_t room = kLongestLine - std::min(kLongestLine, head.size() + time.str().size());
    // The end of a long name is kept: with room for 46, a name of 60 becomes "..." and its last
    // 43. With room for 3 or less only the dots remain.
    if (name.size() > room) name = "..." + name.substr(name.size() - std::min(name.size(), room > 3 ? room - 3 : 0));
    const std::string text = head + name + time.str();
    terminal_ << '\r' << text;
    // Blanks cover what a longer text left behind, and the text is written again so that the
    // cursor stops at its end.
    if (text.size() < drawnLength_) terminal_ << std::string(drawnLength_ - text.size(), ' ') << '\r' << text;
    terminal_.flush();
    drawnLength_ = text.size();
}

void ProgressLine::Clear() {
    if (drawnLength_ == 0) return;
    terminal_ << '\r' << std::string(drawnLength_, ' ') << '\r';
    terminal_.flush();
    drawnLength_ = 0;
}

void ProgressLine::Redraw() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // The mutex is free during the wait, which lets Converting and Hide in. Both flags may
        // have changed by the time it returns, so they are tested afterwards; an early wake merely
        // redraws sooner.
        wake_.wait_for(lock, kRedrawEvery);
        if (!stopping_ && visible_) Draw();
    }
}

}  // namespace imbrel_tool
