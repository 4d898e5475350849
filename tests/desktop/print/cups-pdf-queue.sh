#!/usr/bin/env bash
# Makes a CUPS print queue that writes each job as a PDF into a folder:
# starts cupsd when it is not running, adds the queue with lpadmin (the
# cups-pdf backend), points the backend's output for that queue at the
# folder, and makes the queue the default destination.
#
#   cups-pdf-queue.sh QUEUE OUTPUT_DIR
#
# Needs root (cupsd and lpadmin); cups, printer-driver-cups-pdf and
# poppler-utils come from scripts/packages.txt.
set -euo pipefail

queue="$1"
out="$2"

for tool in cupsd lpadmin lpstat; do
    if ! command -v "$tool" >/dev/null && [ ! -x "/usr/sbin/$tool" ]; then
        echo "cups-pdf-queue: $tool is not installed (scripts/setup.sh installs cups)" >&2
        exit 1
    fi
done
export PATH="$PATH:/usr/sbin"

if ! lpstat -r 2>/dev/null | grep -q "is running"; then
    cupsd
    for _ in $(seq 1 50); do
        lpstat -r 2>/dev/null | grep -q "is running" && break
        sleep 0.2
    done
fi
if ! lpstat -r 2>/dev/null | grep -q "is running"; then
    echo "cups-pdf-queue: cupsd did not start" >&2
    exit 1
fi

ppd="$(lpinfo -m 2>/dev/null | awk '/CUPS-PDF_opt.ppd/ {print $1; exit}')"
if [ -z "$ppd" ]; then
    echo "cups-pdf-queue: the CUPS-PDF driver is missing (printer-driver-cups-pdf)" >&2
    exit 1
fi

mkdir -p "$out"
chmod 1777 "$out"
# The backend reads /etc/cups/cups-pdf-<queue>.conf for a queue of that name.
cat > "/etc/cups/cups-pdf-$queue.conf" <<CONF
Out $out
AnonDirName $out
Label 1
CONF
# The queue takes PostScript; converting the program's PDF with cairo keeps
# the text readable in the PDF the backend writes back.
lpadmin -p "$queue" -E -v "cups-pdf:/$queue" -m "$ppd" -o pdftops-renderer-default=pdftocairo
lpadmin -d "$queue"
cupsenable "$queue" 2>/dev/null || true
cupsaccept "$queue" 2>/dev/null || true
