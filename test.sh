#!/usr/bin/env bash
# Builds the program and runs every test.
source "$(dirname "$0")/scripts/common.sh"
install_packages "${PACKAGES[@]}"
build_project
cd "$BUILD"
ctest --output-on-failure -j "$(nproc)"
