#!/usr/bin/env bash
# Checks that every C++ file of the tree is laid out as .clang-format says; --fix rewrites them.
# Usage: scripts/check-format.sh [--fix] [FILE...]   (no files: every tracked .cpp and .h)
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0
if [[ "${1:-}" == "--fix" ]]; then
    fix=1
    shift
fi
command -v clang-format >/dev/null || { echo "clang-format lipseste" >&2; exit 2; }

if [[ $# -gt 0 ]]; then
    files=("$@")
else
    mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -v '^build')
fi

if [[ $fix -eq 1 ]]; then
    clang-format -i --style=file "${files[@]}"
    exit 0
fi

bad=0
for f in "${files[@]}"; do
    if ! clang-format --style=file --dry-run --Werror "$f" >/dev/null 2>&1; then
        echo "$f"
        bad=1
    fi
done
if [[ $bad -ne 0 ]]; then
    echo "Fisierele de mai sus nu respecta .clang-format (scripts/check-format.sh --fix le rescrie)." >&2
    exit 1
fi
