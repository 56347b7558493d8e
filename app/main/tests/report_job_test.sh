#!/usr/bin/env bash
# report_job_test.sh RUNNER: runs the job runner of the scheduled reports
# (mtl630-report-job) on job files and checks the arguments its program gets.
# The installation folder of each job holds a stand-in EXE/MTL630-report that
# writes every argument it receives, NUL-terminated, and ends with the status
# in $WORK/status.
set -uo pipefail

runner="$1"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
export XDG_CONFIG_HOME="$WORK/config"
jobs="$XDG_CONFIG_HOME/mtl630/jobs"
mkdir -p "$jobs" "$WORK/site/EXE"
cat >"$WORK/site/EXE/MTL630-report" <<EOF
#!/bin/sh
printf '%s\0' "\$@" >"$WORK/args"
exit "\$(cat "$WORK/status")"
EOF
chmod 755 "$WORK/site/EXE/MTL630-report"
pwned="$WORK/pwned"
failures=0

fail() {
  echo "FAIL [$1]: $2" >&2
  failures=$((failures + 1))
}

# run_job NAME STATUS CONTENT: writes the job file NAME.conf with CONTENT (the
# Folder line first) and runs the runner on NAME; the stand-in ends with STATUS.
run_job() {
  local name="$1"
  printf '%s' "$2" >"$WORK/status"
  printf 'Folder=%s\n%s' "$WORK/site" "$3" >"$jobs/$name.conf"
  chmod 600 "$jobs/$name.conf"
  rm -f "$WORK/args"
  "$runner" "$name" >"$WORK/out" 2>&1
}

# Jobs that run: the content and the arguments the program must get, one per
# line of the expectation (no value below holds a line break).
ok_names=(); ok_jobs=(); ok_args=()
add_ok() { ok_names+=("$1"); ok_jobs+=("$2"); ok_args+=("$3"); }

add_ok month-end \
$'# the month before, to the manager\n\nFrom=last-month\nTo=last-month\nUser=DEMO\nGroup=DEMO\nMenuConnect=Provider=SQLite;Data Source=/srv/kv/DAT/KVMENU.DB\nPdf=reports/MTL630.pdf\nMailTo=a@example.com,b@example.com\n' \
$'--from\nlast-month\n--to\nlast-month\n--user\nDEMO\n--group\nDEMO\n--menu-connect\nProvider=SQLite;Data Source=/srv/kv/DAT/KVMENU.DB\n--pdf\nreports/MTL630.pdf\n--mail-to\na@example.com,b@example.com'
add_ok every-key \
$'From=2026/01/01\nTo=2026/01/31\nDeptFrom=A01\nDeptTo=A10\nSuppFrom=S0001\nSuppTo=S0040\nIni=/etc/x.ini\nConnect=Provider=SQLite;Data Source=/x.db\nGrid=g.txt\nCsv=c.csv\nXlsx=x.xlsx\nMailSubject=月報\nMailSettings=mail.ini\n' \
$'--from\n2026/01/01\n--to\n2026/01/31\n--dept-from\nA01\n--dept-to\nA10\n--supp-from\nS0001\n--supp-to\nS0040\n--ini\n/etc/x.ini\n--connect\nProvider=SQLite;Data Source=/x.db\n--grid\ng.txt\n--csv\nc.csv\n--xlsx\nx.xlsx\n--mail-subject\n月報\n--mail-settings\nmail.ini'
# shell syntax in values is text: each value stays one argument, nothing runs
add_ok hostile-values \
"MailSubject=a; touch $pwned
Pdf=\$(touch $pwned).pdf
Csv=\`touch $pwned\`.csv
Grid=x && touch $pwned
Xlsx=\${HOME}/*.xlsx
SuppFrom=-5
" \
"--mail-subject
a; touch $pwned
--pdf
\$(touch $pwned).pdf
--csv
\`touch $pwned\`.csv
--grid
x && touch $pwned
--xlsx
\${HOME}/*.xlsx
--supp-from
-5"
# CR LF line ends, blanks around keys and values, one pair of quotes dropped,
# quotes inside kept, an empty value passed as such
add_ok written-loosely \
$'  From = last-month \r\nTo=last-month\r\nMailSubject="月報 "for" 十一月"\r\nDeptFrom=\r\n# Pdf=not.pdf\r\n' \
$'--from\nlast-month\n--to\nlast-month\n--mail-subject\n月報 "for" 十一月\n--dept-from\n'

for i in "${!ok_names[@]}"; do
  name="${ok_names[$i]}"
  run_job "$name" 0 "${ok_jobs[$i]}"
  status=$?
  [ "$status" -eq 0 ] || { fail "$name" "status $status: $(cat "$WORK/out")"; continue; }
  mapfile -d '' -t got <"$WORK/args"
  mapfile -t want < <(printf '%s\n' "${ok_args[$i]}")
  [ "${#got[@]}" -eq "${#want[@]}" ] || fail "$name" "${#got[@]} arguments, expected ${#want[@]}: ${got[*]}"
  for j in "${!want[@]}"; do
    [ "${got[$j]-<none>}" = "${want[$j]}" ] || fail "$name" "argument $j is '${got[$j]-<none>}', expected '${want[$j]}'"
  done
done
[ ! -e "$pwned" ] || fail hostile-values "a value was run by a shell"

# The program's own status comes back (6: the mail could not be sent).
run_job status-passed 6 $'From=last-month\nTo=last-month\n'
status=$?
[ "$status" -eq 6 ] || fail status-passed "status $status, expected 6"

# Jobs refused with 2 before the program runs, and the reason given.
bad_names=(); bad_jobs=(); bad_reasons=()
add_bad() { bad_names+=("$1"); bad_jobs+=("$2"); bad_reasons+=("$3"); }
add_bad unknown-key $'From=last-month\nPassword=secret\n' "unknown key 'Password'"
add_bad no-equals $'From=last-month\nlast-month\n' "not KEY=VALUE"
add_bad twice $'From=last-month\nFrom=this-month\n' "From given twice"
add_bad key-with-syntax "\$(touch $pwned)=1"$'\n' "unknown key"
add_bad key-subscript $'@=1\n' "unknown key '@'"
add_bad empty-key $'=1\n' "unknown key ''"
for i in "${!bad_names[@]}"; do
  name="${bad_names[$i]}"
  run_job "$name" 0 "${bad_jobs[$i]}"
  status=$?
  [ "$status" -eq 2 ] || fail "$name" "status $status, expected 2"
  [ ! -e "$WORK/args" ] || fail "$name" "the program ran"
  grep -qF -- "${bad_reasons[$i]}" "$WORK/out" || fail "$name" "no '${bad_reasons[$i]}' in: $(cat "$WORK/out")"
done
[ ! -e "$pwned" ] || fail key-with-syntax "a key was run by a shell"

# A job file others may write would let them choose the program that runs.
run_job shared 0 $'From=last-month\n'
chmod 664 "$jobs/shared.conf"
rm -f "$WORK/args"
"$runner" shared >"$WORK/out" 2>&1
status=$?
if [ "$status" -ne 2 ] || [ -e "$WORK/args" ]; then
  fail shared "a group-writable job file ran (status $status)"
fi

# Names that are no job name (a leading dot, a blank) and a missing job.
for name in .. .hidden "" "a b" "x;y" missing; do
  rm -f "$WORK/args"
  "$runner" "$name" >"$WORK/out" 2>&1
  status=$?
  if [ "$status" -ne 2 ] || [ -e "$WORK/args" ]; then
    fail "name '$name'" "status $status, expected 2 and no run"
  fi
done
# A path is taken as it is.
rm -f "$WORK/args"
if ! "$runner" "$jobs/month-end.conf" >"$WORK/out" 2>&1 || [ ! -e "$WORK/args" ]; then
  fail "path" "a job given by its path did not run: $(cat "$WORK/out")"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures failures" >&2
  exit 1
fi
echo "job runner: every case as expected"
