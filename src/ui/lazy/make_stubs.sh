#!/bin/sh
# Writes the desktop program's stubs for the libraries it binds on first use:
#   make_stubs.sh OUT.S ARCHIVE... -- LIBRARY...
# For every function a LIBRARY defines and an ARCHIVE calls, a hidden stub of that name
# jumps through a slot of its own; the slot leads to the binder (first_call.S) until the
# library is loaded. Only functions can be bound so: a data object of one of those
# libraries that the code uses stops the build.
set -eu
out=$1
shift
archives=""
while [ "$1" != "--" ]; do
  archives="$archives $1"
  shift
done
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck disable=SC2086
nm -u --format=posix $archives | awk '$2 == "U" { print $1 }' | sort -u >"$work/called"
: >"$work/stubs"
: >"$work/libraries"
index=0
for library in "$@"; do
  soname=$(objdump -p "$library" | awk '$1 == "SONAME" { print $2 }')
  if [ -z "$soname" ]; then
    echo "make_stubs.sh: $library names no SONAME" >&2
    exit 1
  fi
  nm -D --defined-only "$library" | awk 'NF == 3 { sub(/@.*/, "", $3); print $3, $2 }' | sort -u \
    >"$work/defined"
  data=$(join "$work/called" "$work/defined" | awk '$2 !~ /^[TiW]$/ { print $1 }')
  if [ -n "$data" ]; then
    echo "make_stubs.sh: $soname: the code uses data of it, not only functions:" $data >&2
    exit 1
  fi
  # A name two libraries define is bound to the first, as the linker would.
  join "$work/called" "$work/defined" | awk -v i="$index" '{ print $1, i }' >"$work/found"
  awk -v stubs="$work/stubs" 'FILENAME == stubs { seen[$1] = 1; next } !($1 in seen)' \
    "$work/stubs" "$work/found" >"$work/new"
  cat "$work/new" >>"$work/stubs"
  echo "$soname" >>"$work/libraries"
  index=$((index + 1))
done

awk -v libraries="$work/libraries" '
  BEGIN { n = 0; n_lib = 0 }
  FILENAME == libraries { library[n_lib++] = $1; next }
  { name[n] = $1; of[n] = $2; n++ }
  END {
    print "# Made by make_stubs.sh: the desktop program'"'"'s stubs of the libraries bound on first use."
    print "\t.section .note.GNU-stack,\"\",@progbits"
    print "\t.text"
    for (i = 0; i < n; i++) {
      printf "\t.p2align 4\n\t.globl %s\n\t.hidden %s\n\t.type %s, @function\n", name[i], name[i], name[i]
      printf "%s:\n\tjmp *zorvane_lazy_slots+%d(%%rip)\n\t.size %s, .-%s\n", name[i], 8 * i, name[i], name[i]
      printf ".Lfirst%d:\n\tpushq $%d\n\tjmp zorvane_lazy_first_call\n", i, i
    }
    print "\t.data"
    print "\t.p2align 3"
    print "\t.globl zorvane_lazy_slots\n\t.hidden zorvane_lazy_slots"
    print "zorvane_lazy_slots:"
    for (i = 0; i < n; i++) printf "\t.quad .Lfirst%d\n", i
    print "\t.section .data.rel.ro,\"aw\""
    print "\t.p2align 3"
    print "\t.globl zorvane_lazy_symbols\n\t.hidden zorvane_lazy_symbols"
    print "zorvane_lazy_symbols:"
    for (i = 0; i < n; i++) printf "\t.quad .Lname%d\n", i
    print "\t.globl zorvane_lazy_libraries\n\t.hidden zorvane_lazy_libraries"
    print "zorvane_lazy_libraries:"
    for (i = 0; i < n_lib; i++) printf "\t.quad .Llibrary%d\n", i
    print "\t.section .rodata"
    print "\t.globl zorvane_lazy_library_of\n\t.hidden zorvane_lazy_library_of"
    print "zorvane_lazy_library_of:"
    for (i = 0; i < n; i++) printf "\t.byte %d\n", of[i]
    print "\t.p2align 2"
    print "\t.globl zorvane_lazy_symbol_count\n\t.hidden zorvane_lazy_symbol_count"
    printf "zorvane_lazy_symbol_count:\n\t.long %d\n", n
    for (i = 0; i < n; i++) printf ".Lname%d:\n\t.asciz \"%s\"\n", i, name[i]
    for (i = 0; i < n_lib; i++) printf ".Llibrary%d:\n\t.asciz \"%s\"\n", i, library[i]
  }
' "$work/libraries" "$work/stubs" >"$out.new"
mv "$out.new" "$out"
