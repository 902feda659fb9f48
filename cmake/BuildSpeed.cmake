# What keeps a cold build short on a small machine and the build folder small:
# the compiler cache, the linker, and precompiled Qt and QCoro headers.
# Included before any target exists; the headers are given to every target
# once all folders have declared theirs (velloria_precompile_targets below).

option(VELLORIA_PCH "Precompile the Qt, QCoro and standard headers" ON)
option(VELLORIA_SHARED_LAYERS "Build the folder libraries as shared libraries (velloria_layer)" OFF)
set(VELLORIA_LINKER "" CACHE STRING
  "Linker passed as -fuse-ld (lld, gold, bfd); empty picks lld, then gold, when they work")

# mpv's compile flags bring -D_REENTRANT to the player's floor and everything
# above it. A precompiled header is only used under the macros it was built
# with, so every target gets the flag (a no-op for glibc under g++, which
# defines _GNU_SOURCE anyway) and one header fits the libraries and the tests.
add_compile_definitions(_REENTRANT)

# The compiler cache. A file that uses a precompiled header reaches ccache
# as "include the .gch": ccache needs the sloppiness below to hash it, and GCC
# must name the .gch in its preprocessed output (-fpch-preprocess), or every
# such file is a miss.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER
    ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros ${CCACHE_PROGRAM})
endif()
if(VELLORIA_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-fpch-preprocess)
endif()

# The linker: a debug test executable carries every library below it, and
# GNU ld spends more time on them than the compiler spends on the test.
include(CheckLinkerFlag)
if(NOT VELLORIA_LINKER)
  foreach(candidate lld gold)
    check_linker_flag(CXX -fuse-ld=${candidate} VELLORIA_LINKER_${candidate})
    if(VELLORIA_LINKER_${candidate})
      set(VELLORIA_LINKER ${candidate} CACHE STRING "" FORCE)
      break()
    endif()
  endforeach()
endif()
if(VELLORIA_LINKER)
  add_link_options(-fuse-ld=${VELLORIA_LINKER})
endif()

# Headers nearly every file of a floor parses. Only what the floor links may
# appear here: the engine list is seen by velloria_core and everything above
# it, the ui list only by targets that link Qt Quick and Widgets.
set(VELLORIA_PCH_ENGINE
  <algorithm> <chrono> <cmath> <coroutine> <deque> <exception> <functional>
  <limits> <memory> <optional> <stdexcept> <string> <string_view> <type_traits>
  <utility> <variant> <vector>
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash>
  <QJsonArray> <QJsonDocument> <QJsonObject> <QJsonValue> <QList> <QMetaEnum>
  <QMetaObject> <QMutex> <QObject> <QPointer> <QRegularExpression> <QSet>
  <QSettings> <QStandardPaths> <QString> <QStringList> <QTemporaryDir> <QTimer>
  <QUrl> <QUrlQuery> <QVariant> <QVariantList> <QVariantMap>
  <QNetworkAccessManager> <QNetworkReply> <QNetworkRequest>
  <QCoroTask> <QCoroSignal> <QCoroTimer> <QCoroFuture>)
set(VELLORIA_PCH_UI
  <QAbstractListModel> <QColor> <QGuiApplication> <QQmlApplicationEngine>
  <QQmlContext> <QQmlEngine> <QQuickItem> <QQuickWindow> <QScreen>)

# A precompiled header is built once, with the first target of its group, and
# the other targets reuse it. GCC uses it only where the macros it reads are
# defined as they were: the Qt, QCoro and standard headers above read none of
# the QT_*_LIB macros, so the engine's fits the tests and tools as well. QtTest
# stays out: it reads QT_GUI_LIB and the test's own folder (QT_TESTCASE_*),
# which would split the tests into a header per folder. A header that does not
# fit is only slower, never wrong, so that stays a warning.
function(velloria_pch_group target out_group)
  set(seen "")
  set(queue ${target})
  set(first TRUE)
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen OR NOT TARGET ${current})
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
      continue()
    endif()
    # The target's own links, then what its dependencies pass on; a
    # $<LINK_ONLY:...> dependency passes on no compile flags.
    if(first)
      get_target_property(links ${current} LINK_LIBRARIES)
      set(first FALSE)
    else()
      get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
    endif()
    foreach(link IN LISTS links)
      if(NOT link MATCHES "^(::@|\\$<)" AND TARGET ${link})
        list(APPEND queue ${link})
      endif()
    endforeach()
  endwhile()
  set(group "")
  if(velloria_settings IN_LIST seen AND velloria_core IN_LIST seen)
    set(group engine)
    if(Qt6::Quick IN_LIST seen AND Qt6::Widgets IN_LIST seen)
      set(group ui)
    endif()
  endif()
  set(${out_group} ${group} PARENT_SCOPE)
endfunction()

function(velloria_pch_targets_in dir out_targets)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    velloria_pch_targets_in(${subdir} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out_targets} ${targets} PARENT_SCOPE)
endfunction()

# Every target that is built with the project's settings on top of
# velloria_core gets its group's header. Set the target property
# VELLORIA_NO_PCH to keep one out.
function(velloria_precompile_targets)
  if(NOT VELLORIA_PCH)
    return()
  endif()
  velloria_pch_targets_in(${CMAKE_SOURCE_DIR} targets)
  # Owners first: velloria_core always owns the engine header.
  list(REMOVE_ITEM targets velloria_core)
  list(PREPEND targets velloria_core)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(opted_out ${target} VELLORIA_NO_PCH)
    if(opted_out OR NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    velloria_pch_group(${target} group)
    if(NOT group)
      continue()
    endif()
    get_property(owner GLOBAL PROPERTY VELLORIA_PCH_OWNER_${group})
    if(owner)
      target_precompile_headers(${target} REUSE_FROM ${owner})
    else()
      set(headers ${VELLORIA_PCH_ENGINE})
      if(group STREQUAL "ui")
        list(APPEND headers ${VELLORIA_PCH_UI})
      endif()
      target_precompile_headers(${target} PRIVATE ${headers})
      set_property(GLOBAL PROPERTY VELLORIA_PCH_OWNER_${group} ${target})
    endif()
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-error=invalid-pch)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL velloria_precompile_targets)
