# Installs the build into an empty folder and checks what a desktop will look for there: the
# desktop entry and metainfo under the application id, validated together, the icon that the
# entry names, and the metainfo's newest release being the version the program was built as.
# The run files' type that the entry opens is declared to the shared MIME database, and read by
# it where update-mime-database is at hand.
#   cmake -DBUILD=<build dir> -DPREFIX=<empty folder> -DAPP_ID=<id> -DVERSION=<project version>
#         -DAPPSTREAMCLI=<path> [-DUPDATE_MIME_DATABASE=<path>] -P ...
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

# Every type the entry opens is one the installed MIME package declares, with a file name.
set(mime ${PREFIX}/share/mime/packages/${APP_ID}.xml)
if(NOT EXISTS ${mime})
  message(FATAL_ERROR "not installed: ${mime}")
endif()
file(READ ${mime} declared)
file(STRINGS ${entry} line REGEX "^MimeType=")
string(REGEX MATCHALL "[^=;\\]+/[^;\\]+" types "${line}")
if(NOT types)
  message(FATAL_ERROR "the desktop entry opens no file type")
endif()
foreach(type ${types})
  string(FIND "${declared}" "<mime-type type=\"${type}\">" start)
  set(glob -1)
  if(start GREATER -1)
    string(SUBSTRING "${declared}" ${start} -1 block)
    string(FIND "${block}" "</mime-type>" end)
    string(SUBSTRING "${block}" 0 ${end} block)
    string(FIND "${block}" "<glob pattern=\"*." glob)
  endif()
  if(glob EQUAL -1)
    message(FATAL_ERROR "the entry's type ${type} is not declared with a glob in ${mime}")
  endif()
endforeach()
if(UPDATE_MIME_DATABASE)
  # Builds the database in the install folder: a package it cannot read leaves no type behind.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_DIRS=${PREFIX}/share
                          ${UPDATE_MIME_DATABASE} ${PREFIX}/share/mime
                  RESULT_VARIABLE status ERROR_VARIABLE complaints)
  foreach(type ${types})
    if(NOT status EQUAL 0 OR NOT complaints STREQUAL "" OR
       NOT EXISTS ${PREFIX}/share/mime/${type}.xml)
      message(FATAL_ERROR "update-mime-database did not take ${mime}: ${complaints}")
    endif()
  endforeach()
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
