# The host's Qt-free sources, in one place: the host build takes them from here, and so does the
# cross-compiled Windows test build (tests/host/wine). Paths are relative to host/.
set(HOST_COMMON_SOURCES
  common/host_main.h common/host_main.cpp
  common/service_control.h common/service_control.cpp
  common/service_calls.h common/service_calls.cpp
  common/host_platform.h)
set(HOST_WIN_SOURCES
  win/win_paths.h win/win_paths.cpp
  win/win_service_manager.h win/win_service_manager.cpp
  win/print_service_launcher.h win/print_service_launcher.cpp
  win/win_console.h win/win_console.cpp
  win/wlan_api.h win/win_wifi.h win/win_wifi.cpp
  win/win_platform.cpp)
set(HOST_WIN_LIBRARIES advapi32 shell32 ole32)
set(HOST_POSIX_SOURCES
  posix/process_service_manager.h posix/process_service_manager.cpp
  posix/posix_platform.cpp
  posix/elf_needs.h posix/elf_needs.cpp
  posix/library_preload.cpp
  posix/font_configuration.cpp)
