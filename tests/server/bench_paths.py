"""Where the tests find the built bench and modules: environment variables
that CTest sets (tests/server/CMakeLists.txt)."""
import os
import pathlib
import shutil
import tempfile

GAUGEBENCH = os.environ.get("GAUGEBENCH", "build/dist/gaugebench.exe")
DIST = pathlib.Path(os.environ.get("GAUGE_DIST_DIR", "build/dist"))
TEST_MODULES = pathlib.Path(os.environ.get("GAUGE_TEST_MODULE_DIR", "build/test_modules"))
WORK = pathlib.Path(os.environ.get("LIVE_TEST_WORK_DIR", tempfile.gettempdir()))


def module(name):
    return str(DIST / f"{name}.gau")


def work_folder(name):
    """A fresh folder for one test's files."""
    folder = WORK / name
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    return folder
