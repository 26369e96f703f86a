#!/usr/bin/env bash
# Kept for callers of the old name: fuzz/run.sh brand_names_fuzz [SECONDS].
exec "$(dirname "$0")/run.sh" brand_names_fuzz "$@"
