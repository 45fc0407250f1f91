#!/usr/bin/env bash
# Lists the kernel routines a driver module imports and fails on any that is not a documented
# routine of the Windows kernel, HAL, PortCls or KS: the driver must run on Windows, where the
# layer's own services do not exist.
#
#   check_kernel_imports.sh MODULE ALLOWED_LIST
#
# A kernel import is a symbol MODULE needs that no library of the C and C++ runtime (the system's
# libraries it loads) defines, so whatever comes from the layer's libraries counts, whichever of
# them defines it. Its routine name is the demangled name without its parameters; a member of a
# class (CUnknown::NonDelegatingAddRef, a vtable or type info of IPort) counts as its class. That
# name, or for a member its class, must be a line of ALLOWED_LIST.
set -euo pipefail
module=$1; allowed=$2
name=$(basename "$module")
# The runtime: every library the module loads from outside the build tree.
build_tree=$(cd "$(dirname "$module")/.." && pwd)
runtime=$(ldd "$module" | awk '$2 == "=>" && $3 ~ /^\// {print $3}' | while read -r lib; do
  case "$(realpath "$lib")" in "$build_tree"/*) ;; *) echo "$lib" ;; esac
done)
provided=$(for lib in $runtime; do nm -D --defined-only "$lib" | awk '{print $3}' | sed 's/@.*//'; done | sort -u)
needed=$(nm -D --undefined-only "$module" | awk '$1 == "U" {print $2}' | sed 's/@.*//' | sort -u)
names=$(comm -23 <(echo "$needed") <(echo "$provided") | sed '/^$/d' | c++filt |
  sed -E 's/^(typeinfo for|typeinfo name for|vtable for|VTT for|non-virtual thunk to) //; s/\(.*$//' | sort -u)
listed=$(grep -v '^#' "$allowed" | sed '/^$/d' | sort -u)
unknown=$(while read -r routine; do
  [ -n "$routine" ] || continue
  grep -qxF -- "$routine" <<<"$listed" || grep -qxF -- "${routine%%::*}" <<<"$listed" || echo "$routine"
done <<<"$names")
if [ -n "$unknown" ]; then
  echo "$name imports kernel routines Windows does not document:" >&2
  echo "$unknown" | sed 's/^/  /' >&2
  exit 1
fi
echo "$name: $(echo "$names" | sed '/^$/d' | wc -l) kernel imports, all documented Windows routines"
