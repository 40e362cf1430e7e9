"""Where the assets live: each gauge's folder under gauges/."""

from pathlib import Path

REPO = Path(__file__).resolve().parent.parent.parent
GAUGES = REPO / "gauges"
