# The scratch database server of scripts/localdb as the scripts and tests
# reach it: its port, its database and its login. Sourced, never run.
# (The C++ tests take the same from tests/db_util.h.)

# The port the bridge always connects to, the database it always uses.
testdb_port=3326
testdb_name=feedhall2
# The login that scripts/localdb creates, for this scratch server only.
testdb_user=${FEEDBRIDGE_DB_USER:-feedbridge}
testdb_password=${FEEDBRIDGE_DB_PASSWORD:-feedbridge-local}

# testdb_client_options FILE HOST [DATABASE]: writes an option file for the
# MariaDB clients (--defaults-file=FILE) with the login, readable by this
# user only: a password on a command line is visible to every user of the
# machine. The values are quoted, so that no character of them can end one.
testdb_client_options() {
  local file=$1 host=$2 database=${3:-}
  (umask 077 && : >"$file")
  chmod 600 "$file"
  {
    printf '[client]\nhost=%s\nport=%s\nuser="%s"\npassword="%s"\n' "$host" "$testdb_port" \
      "$(testdb_option_quoted "$testdb_user")" "$(testdb_option_quoted "$testdb_password")"
    [ -z "$database" ] || printf 'database=%s\n' "$database"
  } >"$file"
}

# A value for a double-quoted option file value: \ and " escaped.
testdb_option_quoted() { printf '%s' "$1" | sed 's/[\\"]/\\&/g'; }

# A value for a single-quoted SQL string literal: \ and ' escaped (the
# server's default SQL mode reads backslash escapes).
testdb_sql_quoted() { printf '%s' "$1" | sed "s/[\\\\']/\\\\&/g"; }
