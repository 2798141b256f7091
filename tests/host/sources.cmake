# The host's test sources by layer, in one place: the Linux test program takes the common ones,
# the cross-compiled Windows test program (tests/host/wine) the common and the Windows ones.
# Paths are relative to tests/host/.
set(HOST_COMMON_TEST_SOURCES
  common/host_main_test.cpp
  common/service_control_test.cpp
  common/service_calls_test.cpp)
set(HOST_WIN_TEST_SOURCES
  win/win_paths_test.cpp
  win/launcher_test.cpp
  win/win_service_test.cpp
  win/resources_test.cpp
  win/win_wifi_test.cpp)
