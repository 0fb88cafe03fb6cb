# These tests bring their own device type: no display and no sound server needed.
set(SUITE_FIXTURES)
