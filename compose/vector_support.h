// Which vector instructions the processor has, checked once, for the paths chosen at run time.
#pragma once

namespace imbrel {

bool HasAvx() noexcept;
bool HasAvx2() noexcept;

}  // namespace imbrel
