#pragma once

/// The keys the game reacts to; the window passes no others on.
enum class KeyCode { None, Return, Escape, Space, Backspace };
