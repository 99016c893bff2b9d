#!/bin/sh
# Placeholder: the one-time machine setup.
echo "machine-setup.sh: placeholder" >&2
exit 1
