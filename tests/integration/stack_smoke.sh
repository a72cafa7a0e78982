#!/usr/bin/env bash
# The box test peer itself, as the client will meet it: WebDAV statuses from Apache's
# mod_dav, WebDAV passwords that follow the state, box commands proxied to the emulator
# per box address, a large file joined from its pieces, the WebDAV fault switch, and
# discovery (the boxes' announcements, their re-announcement after binding, and minidlna
# as a media server that is not a box).
#   stack_smoke.sh STACK_SCRIPT     (against the running stack; exit 77 outside netns-run)
set -uo pipefail

stack=$1
env_text=$("$stack" env 2>/dev/null) || {
  echo "no box stack is up (run under scripts/netns-run with the box_stack fixture)"
  exit 77
}
eval "$env_text"

# serial, address and UUID of every box, as the announcer reads them
mapfile -t boxes < <("$ZV_BIN/box-announcer" --boxes "$ZV_STATE")
read -r serial address _ <<<"${boxes[0]}"
base=http://$address:$ZV_BOX_PORT
share=$ZV_STACK/box/$serial/webdav
auth=(-u "$ZV_USER:$ZV_PASSWORD_CIPHER")

status() { curl -s -o /dev/null -w '%{http_code}' "$@"; }
dav_accepts() { # PASSWORD
  [ "$(status -u "$ZV_USER:$1" -X PROPFIND -H 'Depth: 0' "$base/webdav/")" = 207 ]
}

work=$(mktemp -d)
original_state=$work/original-state.json
curl -sf -o "$original_state" "http://127.0.0.1:$ZV_CLOUD_PORT/emulator/state" || exit 1
search_pid=""
# The next test finds the stack as it was, htpasswd included.
restore() {
  [ -z "$search_pid" ] || kill "$search_pid" 2>/dev/null
  : >"$ZV_DAV_FAULT"
  put_state "$original_state"
  wait_until dav_accepts "$ZV_PASSWORD_CIPHER"
  rm -rf "$work" "$share/smoke"
}
trap restore EXIT

put_state() {
  curl -sf -o /dev/null -X PUT --data-binary "@$1" "http://127.0.0.1:$ZV_CLOUD_PORT/emulator/state"
}
wait_until() { # CHECK...: polls for up to 10 s
  local tries
  for ((tries = 0; tries < 200; tries++)); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}

failures=0
check() { # WHAT EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then
    echo "ok    $1"
  else
    echo "FAIL  $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}

# --- WebDAV --------------------------------------------------------------------------
printf 'smoke\n' >"$work/small.txt"
check "MKCOL of the existing share answers 405" 405 "$(status "${auth[@]}" -X MKCOL "$base/webdav/")"
check "MKCOL below a missing folder answers 409" 409 \
  "$(status "${auth[@]}" -X MKCOL "$base/webdav/smoke/missing/child/")"
check "MKCOL of a new folder answers 201" 201 "$(status "${auth[@]}" -X MKCOL "$base/webdav/smoke/")"
check "PUT of a new file answers 201" 201 \
  "$(status "${auth[@]}" -T "$work/small.txt" "$base/webdav/smoke/a%20b%23c%25.txt")"
check "the escapes are decoded on the box" smoke "$(cat "$share/smoke/a b#c%.txt" 2>/dev/null)"
check "PROPFIND of a folder answers 207" 207 \
  "$(status "${auth[@]}" -X PROPFIND -H 'Depth: 1' "$base/webdav/smoke/")"
listing=$(curl -s "${auth[@]}" -X PROPFIND -H 'Depth: 1' "$base/webdav/smoke/")
check "the listing names the file" 1 "$(grep -c 'smoke/a%20b%23c%25.txt' <<<"$listing")"
check "a wrong password answers 401" 401 \
  "$(status -u "$ZV_USER:0000000000000000" -T "$work/small.txt" "$base/webdav/smoke/x.txt")"
check "no credentials answer 401" 401 "$(status -X PROPFIND "$base/webdav/")"

curl -s "http://127.0.0.1:$ZV_CLOUD_PORT/emulator/state" |
  sed "s/\"password\": \"$ZV_PASSWORD\"/\"password\": \"changed-$ZV_PASSWORD\"/" >"$work/changed.json"
put_state "$work/changed.json"
changed_cipher=$("$ZV_BIN/box-htpasswd" --cipher "$ZV_STATE" "$ZV_USER")
wait_until dav_accepts "$changed_cipher"
check "a password changed in the state opens the WebDAV tree" 207 \
  "$(status -u "$ZV_USER:$changed_cipher" -X PROPFIND -H 'Depth: 0' "$base/webdav/")"
check "the old password no longer does" 401 \
  "$(status "${auth[@]}" -X PROPFIND -H 'Depth: 0' "$base/webdav/")"
put_state "$original_state"
wait_until dav_accepts "$ZV_PASSWORD_CIPHER"

# --- box commands through Apache -----------------------------------------------------
# The client's layout: one member per line, TAB-indented, values as strings.
command_json() {
  local text="{" separator=""
  while [ $# -gt 0 ]; do
    text+="$separator"$'\n\t"'"$1"$'":\t"'"$2"'"'
    separator=","
    shift 2
  done
  printf '%s\n}' "$text"
}
box_command() { # ADDRESS NAME VALUE ...
  local at=$1
  shift
  curl -s --data-binary "parameter=$(command_json "$@")&token=1" "http://$at:$ZV_BOX_PORT/message/"
}
answer_member() { grep -o "\"$1\":\"[^\"]*\"" | cut -d'"' -f4; }

login=$(curl -s --data-binary "parameter=$(command_json METHOD SETCFG TYPE LOGIN token 1 \
  passwd "$ZV_PASSWORD_CIPHER" username "$ZV_USER" netstatus 0)" "$base/login/")
check "a LAN login through Apache succeeds" 0 "$(answer_member result <<<"$login")"
for box in "${boxes[@]}"; do
  read -r box_serial box_address _ <<<"$box"
  check "the box at $box_address answers with its own serial" "$box_serial" \
    "$(box_command "$box_address" METHOD SETCFG TYPE GETHOSTNAME | answer_member SERIALNUMBER)"
done

# --- a large file in pieces ----------------------------------------------------------
piece_size=52428800
storage_path=/zorva/storage/smoke/big.bin
hash=123456789
head -c $((piece_size + 1000)) /dev/urandom >"$work/big.bin"
split -b $piece_size -d -a 1 "$work/big.bin" "$work/piece."
service() { box_command "$address" METHOD SERVICE TYPE "$@"; }
check "CREATSUPERFILE registers the file" 0 "$(service CREATSUPERFILE PATH "$storage_path" \
  HASH $hash FILESIZE $((piece_size + 1000)) | answer_member RESULT)"
status "${auth[@]}" -X MKCOL "$base/resume/$hash/" >/dev/null
check "piece 1 is stored" 201 "$(status "${auth[@]}" -T "$work/piece.0" "$base/resume/$hash/1")"
last=$(service GETLAST_CHILD HASH $hash PATH "$storage_path")
check "GETLAST_CHILD names piece 2 next" 2 "$(answer_member CHILDFILENAME <<<"$last")"
check "GETLAST_CHILD counts the bytes of piece 1" $piece_size "$(answer_member FILESIZED <<<"$last")"
check "piece 2 is stored" 201 "$(status "${auth[@]}" -T "$work/piece.1" "$base/resume/$hash/2")"
check "UP_END joins the pieces" 0 "$(service UP_END PATH "$storage_path" | answer_member RESULT)"
check "the joined file has the file's MD5" "$(md5sum <"$work/big.bin")" \
  "$(md5sum <"$share/smoke/big.bin" 2>/dev/null)"
check "GETLAST_CHILD then reports the whole file" 1 \
  "$(service GETLAST_CHILD HASH $hash PATH "$storage_path" | answer_member RESULT)"

# --- the WebDAV fault switch ---------------------------------------------------------
for fault in 401 403 500 507 413; do
  echo "$fault" >"$ZV_DAV_FAULT"
  check "fault $fault: PUT answers $fault" "$fault" \
    "$(status "${auth[@]}" -T "$work/small.txt" "$base/webdav/smoke/fault.txt")"
done
echo 507 >"$ZV_DAV_FAULT"
check "fault 507 leaves reading alone" 207 \
  "$(status "${auth[@]}" -X PROPFIND -H 'Depth: 1' "$base/webdav/smoke/")"
: >"$ZV_DAV_FAULT"
check "an empty switch: PUT answers 201" 201 \
  "$(status "${auth[@]}" -T "$work/small.txt" "$base/webdav/smoke/fault.txt")"

# --- discovery -----------------------------------------------------------------------
description=$(curl -s "$ZV_MEDIA_SERVER")
check "minidlna describes itself with its UUID" 1 \
  "$(grep -c "<UDN>uuid:$ZV_MEDIA_SERVER_UUID</UDN>" <<<"$description")"
check "minidlna describes itself with its serial" 1 \
  "$(grep -c "<serialNumber>$ZV_MEDIA_SERVER_SERIAL</serialNumber>" <<<"$description")"

# One search from this PC's address sees every media server, then the binding of the
# unbound box: its old UUID says byebye and the new one is announced.
found=$work/found
"$ZV_BIN/box-announcer" --search 20 --address "$ZV_LOCAL_ADDRESS" >"$found" &
search_pid=$!
listed() { grep -qF "$1" "$found"; }
all_listed() {
  local box
  listed "uuid:$ZV_MEDIA_SERVER_UUID" || return 1
  for box in "${boxes[@]}"; do
    read -r _ _ box_uuid <<<"$box"
    listed "uuid:$box_uuid" || return 1
  done
}
wait_until all_listed
for box in "${boxes[@]}"; do
  read -r box_serial box_address box_uuid <<<"$box"
  check "the box $box_serial is found with its serial and URL base" 1 \
    "$(grep -c "^uuid:$box_uuid	.*	$box_serial	http://$box_address:$ZV_BOX_PORT/\$" "$found")"
done
check "minidlna is found with its serial" 1 \
  "$(grep -c "^uuid:$ZV_MEDIA_SERVER_UUID	.*	$ZV_MEDIA_SERVER_SERIAL	" "$found")"

unbound=$(printf '%s\n' "${boxes[@]}" | grep -m1 ' 5a7e3c1d-0000-0000-' || true)
if [ -z "$unbound" ]; then
  check "the state has an unbound box" yes no
else
  read -r _ _ old_uuid <<<"$unbound"
  new_uuid=5a7e3c1d-abcd-0123-${old_uuid#5a7e3c1d-0000-0000-}
  curl -s "http://127.0.0.1:$ZV_CLOUD_PORT/emulator/state" |
    sed "s/\"boundTag\": \"0000-0000\"/\"boundTag\": \"abcd-0123\"/" >"$work/bound.json"
  put_state "$work/bound.json"
  wait_until listed "uuid:$new_uuid"
  wait_until listed "uuid:$old_uuid	gone"
  check "the bound box is announced under its new UUID" 1 "$(grep -c "^uuid:$new_uuid	" "$found")"
  check "its old UUID said byebye" 1 "$(grep -c "^uuid:$old_uuid	gone\$" "$found")"
fi

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
