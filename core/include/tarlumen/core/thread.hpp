// Thread naming. Linux limits names to 15 bytes, so the OS name is the full name cut at a
// UTF-8 boundary ("tarlumen-analysis" becomes "tarlumen-analys"); logs keep the full name.
// A naming failure is never a reason to fail a thread start.
#pragma once

#include <string>
#include <string_view>

namespace tarlumen {

// The name the OS is given for `full_name` (at most 15 bytes).
std::string os_thread_name(std::string_view full_name);

// Names the calling thread; returns false when the OS refused (nothing else happens).
bool set_current_thread_name(std::string_view full_name);

}  // namespace tarlumen
