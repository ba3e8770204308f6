# Sourced by the scripts that start the real window program (the desktop smoke test, the package
# check, the start-up benchmark): a private X server, and the program started on it with a
# scratch home, so neither the user's display nor the user's settings are touched.
# The caller sets work (a scratch folder) and cleans up xvfb_pid and app_pid on exit.

# start_xvfb: an X server on a display number nobody uses; sets DISPLAY and xvfb_pid.
start_xvfb() {
  local n display=""
  for n in $(seq 91 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
  done
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
  export DISPLAY=$display
}

# start_desk PROGRAM: the window program with its settings and files in $work, and a runtime
# folder of its own (a Tolvane Desk the user runs would take the files of this one); sets app_pid.
start_desk() {
  mkdir -p -m 700 "$work/runtime"
  HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime" \
    QT_QPA_PLATFORM=xcb "$1" >"$work/app.log" 2>&1 &
  app_pid=$!
}
