# Installs the build into an empty folder and checks what a desktop will look for there: the
# desktop entry and metainfo under the application id, validated together, the icon that the
# entry names, and the metainfo's newest release being the version the program was built as.
#   cmake -DBUILD=<build dir> -DPREFIX=<empty folder> -DAPP_ID=<id> -DVERSION=<project version>
#         -DAPPSTREAMCLI=<path> -P ...
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

set(entry ${PREFIX}/share/applications/${APP_ID}.desktop)
foreach(file bin/caromel share/metainfo/${APP_ID}.metainfo.xml)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
if(NOT EXISTS ${entry})
  message(FATAL_ERROR "not installed: ${entry}")
endif()

file(STRINGS ${entry} icon REGEX "^Icon=")
string(REPLACE "Icon=" "" icon "${icon}")
file(GLOB icons ${PREFIX}/share/icons/hicolor/*/apps/${icon}.png)
if(NOT icons)
  message(FATAL_ERROR "the desktop entry's icon '${icon}' is not installed")
endif()

# The metainfo's launchable must name the installed entry.
execute_process(COMMAND ${APPSTREAMCLI} validate-tree --no-net --strict --pedantic ${PREFIX}
                COMMAND_ERROR_IS_FATAL ANY)

# Software centres show the newest release, listed first, as the version on offer.
file(READ ${PREFIX}/share/metainfo/${APP_ID}.metainfo.xml metainfo)
if(NOT metainfo MATCHES "<release [^>]*version=\"([^\"]*)\"")
  message(FATAL_ERROR "the metainfo lists no release")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "the metainfo's newest release is ${CMAKE_MATCH_1}, the project is ${VERSION}")
endif()
