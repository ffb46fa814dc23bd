#!/usr/bin/env bash
# Style check of the last change (or of everything since the commit given as
# first argument): the lines it changed must be formatted as .clang-format
# says, and the C++ files it touched must follow the naming rule of
# .clang-tidy. Old code is left as it is until someone changes it, so the
# check never asks for a sweeping reformat.
set -euo pipefail
cd "$(dirname "$0")/.."
base="${1:-HEAD~1}"
if ! git rev-parse -q --verify "${base}^{commit}" >/dev/null; then
  echo "check-style: no commit ${base} to compare with; nothing to check"
  exit 0
fi

status=0
format_diff="$(git-clang-format-16 --binary clang-format-16 --diff --extensions c,cc,cpp,h "$base" -- . 2>&1 || true)"
case "$format_diff" in
  ""|*"no modified files to format"*|*"did not modify any files"*) ;;
  *)
    echo "check-style: lines changed since ${base} are not formatted (apply with git-clang-format-16 ${base}):"
    echo "$format_diff"
    status=1
    ;;
esac

# The naming rule needs the compile commands of a configured build.
if [ ! -f build/compile_commands.json ]; then
  echo "check-style: build/compile_commands.json is missing; configure the build first (scripts/build.sh)"
  exit 1
fi
mapfile -t sources < <(git diff --name-only --diff-filter=AMR "$base" -- '*.cpp' | grep -v '^fuzz/' || true)
compiled=()
for f in "${sources[@]}"; do
  if grep -q "\"file\": \"$PWD/$f\"" build/compile_commands.json; then compiled+=("$f"); fi
done
if [ ${#compiled[@]} -gt 0 ]; then
  echo "check-style: naming rule on ${#compiled[@]} changed source file(s)"
  if clang-tidy-16 -p build --quiet "${compiled[@]}" 2>/dev/null | grep -E "error:|warning:"; then status=1; fi
fi
exit $status
