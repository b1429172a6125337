# Each dependency is looked for here, with a message that names the Debian
# package when it is missing. scripts/setup-deps.sh installs them all.

function(tavrin_require_qt component package)
  find_package(Qt6 COMPONENTS ${component} QUIET)
  if(NOT Qt6${component}_FOUND)
    message(FATAL_ERROR "Qt6 ${component} not found: install the Debian package ${package} (or run scripts/setup-deps.sh)")
  endif()
endfunction()

tavrin_require_qt(Core qt6-base-dev)
tavrin_require_qt(Gui qt6-base-dev)
tavrin_require_qt(Widgets qt6-base-dev)
tavrin_require_qt(Test qt6-base-dev)
tavrin_require_qt(WebEngineCore qt6-webengine-dev)
tavrin_require_qt(WebEngineWidgets qt6-webengine-dev)
tavrin_require_qt(WebChannel qt6-webchannel-dev)
tavrin_require_qt(QuickWidgets qt6-declarative-dev)

find_package(PkgConfig)
if(NOT PKG_CONFIG_FOUND)
  message(FATAL_ERROR "pkg-config not found: install the Debian package pkg-config")
endif()
pkg_check_modules(GST IMPORTED_TARGET gstreamer-1.0>=1.20 gstreamer-app-1.0 gstreamer-video-1.0 gstreamer-audio-1.0)
if(NOT GST_FOUND)
  message(FATAL_ERROR "GStreamer not found: install libgstreamer1.0-dev and libgstreamer-plugins-base1.0-dev")
endif()

# The Ruffle web build, pinned by third_party/ruffle/package-lock.json.
set(TAVRIN_RUFFLE_DIR ${CMAKE_SOURCE_DIR}/third_party/ruffle/node_modules/@ruffle-rs/ruffle)
if(NOT EXISTS ${TAVRIN_RUFFLE_DIR}/ruffle.js)
  message(FATAL_ERROR "Ruffle not found in ${TAVRIN_RUFFLE_DIR}: run scripts/setup-deps.sh (npm ci in third_party/ruffle)")
endif()
