#pragma once
// The key and pad-button names settings.ini stores, as SDL spells them.

// 0 when the name is not a key.
int scancode_from_name(const char* name);
// "" when the scancode has no name.
const char* scancode_name(int scancode);
// -1 when the name is not a pad button.
int pad_button_from_string(const char* name);
// nullptr when the button has no name.
const char* pad_string_for_button(int button);
int logical_cpu_cores();
