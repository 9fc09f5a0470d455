# Sourced by the end-to-end scripts: a scratch folder (removed at exit) that stands in
# for the user's home and runtime folders, and the headless drivers of the platform.
work=$(mktemp -d)
cleanup_work() { rm -rf "$work"; }
trap cleanup_work EXIT
export XDG_RUNTIME_DIR=$work/run
export HOME=$work/home
mkdir -p "$XDG_RUNTIME_DIR" "$HOME"
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
