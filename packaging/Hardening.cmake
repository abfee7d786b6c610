# SPDX-License-Identifier: MIT
# The hardening a Debian package's binaries carry: a strong stack protector, checked string and
# memory functions (level 3 where the C library has it), format checks, relocations read-only after start, position-independent
# programs and, where the compiler has it, control-flow protection. The flags are taken from
# dpkg-buildflags when it is there, so they follow the distribution; the same set otherwise.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

option(SONVELLE_HARDEN "Build with the distribution's hardening flags" ON)

# Only the hardening part of what dpkg-buildflags says: optimisation and debug information stay
# the build type's, and a file-prefix map would move the test fixtures' paths.
function(sonvelle_hardening_flags out_compile out_definitions out_link)
  set(compile)
  set(definitions)
  set(link)
  find_program(SONVELLE_DPKG_BUILDFLAGS dpkg-buildflags)
  if(SONVELLE_DPKG_BUILDFLAGS)
    set(words)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                              ${SONVELLE_DPKG_BUILDFLAGS} --get ${kind}
                      OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
      if(status EQUAL 0)
        separate_arguments(value UNIX_COMMAND "${value}")
        list(APPEND words ${value})
      endif()
    endforeach()
  else()
    set(words -fstack-protector-strong -Wformat -Werror=format-security -D_FORTIFY_SOURCE=2
              -Wl,-z,relro -Wl,-z,now)
  endif()
  foreach(word ${words})
    if(word MATCHES "^-D_FORTIFY_SOURCE=(.*)$")
      list(APPEND definitions "_FORTIFY_SOURCE=${CMAKE_MATCH_1}")
    elseif(word MATCHES "^-(fstack-protector|fstack-clash-protection|fcf-protection|Wformat|Werror=format)")
      list(APPEND compile ${word})
    elseif(word MATCHES "^-Wl,-z,([a-z]+)$")
      list(APPEND link ${CMAKE_MATCH_1})
    endif()
  endforeach()
  # Relocations read-only after start, whatever dpkg-buildflags' defaults of the day.
  list(APPEND link relro now)
  list(REMOVE_DUPLICATES compile)
  list(REMOVE_DUPLICATES definitions)
  set(${out_compile} ${compile} PARENT_SCOPE)
  set(${out_definitions} ${definitions} PARENT_SCOPE)
  set(${out_link} ${link} PARENT_SCOPE)
endfunction()

if(SONVELLE_HARDEN)
  sonvelle_hardening_flags(compile definitions link)
  foreach(flag -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "SONVELLE_HAS${flag}" has)
    check_cxx_compiler_flag(${flag} ${has})
    if(${has})
      list(APPEND compile ${flag})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES compile)
  add_compile_options(${compile})
  # Level 3 also checks copies into memory whose size is known only at run time (a level-2
  # build of the finder library had no checked call at all); it needs glibc 2.34 and a
  # compiler with dynamic object sizes, as Debian 12's.
  include(CheckCXXSourceCompiles)
  check_cxx_source_compiles([[
    #include <features.h>
    #if !__GLIBC_PREREQ(2, 34) || !defined(__has_builtin) || !__has_builtin(__builtin_dynamic_object_size)
    #error no level 3
    #endif
    int main() { return 0; }]] SONVELLE_HAS_FORTIFY_3)
  if(SONVELLE_HAS_FORTIFY_3)
    list(TRANSFORM definitions REPLACE "^_FORTIFY_SOURCE=.*$" "_FORTIFY_SOURCE=3")
  endif()
  list(REMOVE_DUPLICATES link)
  set(linker_words)
  foreach(keyword ${link})
    list(APPEND linker_words "LINKER:-z,${keyword}")
  endforeach()
  add_link_options(${linker_words})
  # glibc's checked functions need an optimising build: code compiled at -O0 (the tests' own
  # files) would get only a warning, an error under -Werror. The sanitizers replace these
  # functions with their own checks, so those builds go without.
  if(NOT SONVELLE_SANITIZE AND NOT SONVELLE_TSAN AND NOT SONVELLE_FUZZ)
    foreach(definition ${definitions})
      add_compile_definitions(
        "$<$<NOT:$<IN_LIST:-O0,$<TARGET_PROPERTY:COMPILE_OPTIONS>>>:${definition}>")
    endforeach()
  endif()
  message(STATUS "Hardening: ${compile} ${definitions} ${linker_words}")
endif()

# Programs are position-independent executables, so address-space randomisation moves them too.
check_pie_supported()
