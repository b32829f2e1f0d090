#!/usr/bin/env bash
# A private MariaDB server for the tests and the demo.
#
#   scripts/sandbox-server.sh start <folder>   fresh data directory in <folder>, free port on
#                                              127.0.0.1, admin account, sample data; writes
#                                              <folder>/env with the connection settings
#   scripts/sandbox-server.sh stop <folder>    stops the server started in <folder>
#   scripts/sandbox-server.sh env <folder>     prints <folder>/env
#
# The admin login and password come from TORNQUIL_SANDBOX_USER and
# TORNQUIL_SANDBOX_PASSWORD (defaults: tornquil / tornquil-sandbox). The general
# query log goes to the table mysql.general_log (and <folder>/general.log is not
# used), so a test can read the statements of its own connection by thread id.
# Set TORNQUIL_SANDBOX_NO_SAMPLE=1 to skip the sample data.
#
# The server offers TLS (it does not require it): a throw-away CA, a server
# certificate for localhost / 127.0.0.1 and a client certificate are made with
# openssl in <folder>/tls, with a second, unrelated CA that signed none of them.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cmd=${1:-}
dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop|env <folder>" >&2; exit 2; }
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

user=${TORNQUIL_SANDBOX_USER:-tornquil}
password=${TORNQUIL_SANDBOX_PASSWORD:-tornquil-sandbox}
data="$dir/data"
sock="$dir/mysqld.sock"
pidfile="$dir/mysqld.pid"

find_bin() {
    for b in "$@"; do
        if command -v "$b" >/dev/null 2>&1; then command -v "$b"; return 0; fi
        for d in /usr/sbin /usr/bin /usr/local/sbin /usr/local/bin; do
            [ -x "$d/$b" ] && { echo "$d/$b"; return 0; }
        done
    done
    echo "sandbox-server: none of $* found; run scripts/install-deps.sh" >&2
    return 1
}

# A CA, a server and a client certificate (and a CA that signed neither), all throw-away.
make_certificates() {
    local tls="$dir/tls"
    rm -rf "$tls"
    mkdir -p "$tls"
    (
        cd "$tls"
        ossl() { openssl "$@" >>openssl.log 2>&1 || { cat openssl.log >&2; exit 1; }; }
        ossl req -x509 -newkey rsa:2048 -nodes -days 30 -keyout ca-key.pem -out ca.pem \
            -subj "/CN=Tornquil sandbox CA"
        ossl req -x509 -newkey rsa:2048 -nodes -days 30 -keyout other-ca-key.pem -out other-ca.pem \
            -subj "/CN=Tornquil unrelated CA"
        printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' >server.ext
        ossl req -newkey rsa:2048 -nodes -keyout server-key.pem -out server.csr -subj "/CN=localhost"
        ossl x509 -req -in server.csr -CA ca.pem -CAkey ca-key.pem -CAcreateserial -days 30 \
            -extfile server.ext -out server.pem
        ossl req -newkey rsa:2048 -nodes -keyout client-key.pem -out client.csr -subj "/CN=tornquil client"
        ossl x509 -req -in client.csr -CA ca.pem -CAkey ca-key.pem -CAcreateserial -days 30 -out client.pem
        chmod 600 ./*-key.pem
    )
}

stop_server() {
    [ -f "$pidfile" ] || return 0
    local pid
    pid=$(cat "$pidfile" 2>/dev/null || true)
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 1 100); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$pid" 2>/dev/null || true
    fi
    rm -f "$pidfile"
}

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

start_server() {
    local mariadbd install_db client
    mariadbd=$(find_bin mariadbd mysqld)
    install_db=$(find_bin mariadb-install-db mysql_install_db)
    client=$(find_bin mariadb mysql)

    stop_server
    rm -rf "$data" "$sock" "$dir/error.log"
    mkdir -p "$data"
    local run_as
    run_as=$(id -un)

    "$install_db" --no-defaults --auth-root-authentication-method=normal --user="$run_as" \
        --datadir="$data" --skip-test-db >"$dir/install.log" 2>&1 ||
        { cat "$dir/install.log" >&2; echo "sandbox-server: could not create the data directory" >&2; return 1; }

    command -v openssl >/dev/null || { echo "sandbox-server: openssl not found; run scripts/install-deps.sh" >&2; return 1; }
    make_certificates
    local port started=0
    for _ in $(seq 1 20); do
        port=$((20000 + RANDOM % 30000))
        port_in_use "$port" && continue
        # setsid: the server keeps running when the calling shell's process group is signalled,
        # so that stop, not a stray Ctrl+C, decides when it ends.
        setsid "$mariadbd" --no-defaults --user="$run_as" --datadir="$data" --socket="$sock" \
            --port="$port" --bind-address=127.0.0.1 --pid-file="$pidfile" --log-error="$dir/error.log" \
            --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
            --general-log=1 --log-output=TABLE --max-allowed-packet=256M \
            --innodb-buffer-pool-size=256M --innodb-flush-log-at-trx-commit=2 --skip-name-resolve \
            --ssl-ca="$dir/tls/ca.pem" --ssl-cert="$dir/tls/server.pem" --ssl-key="$dir/tls/server-key.pem" \
            </dev/null >/dev/null 2>&1 &
        local pid=$!
        for _ in $(seq 1 300); do
            if "$client" --no-defaults -S "$sock" -uroot -e 'select 1' >/dev/null 2>&1; then
                started=1
                break
            fi
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        [ "$started" = 1 ] && break
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        # A port taken between the check and the bind: try another one.
        grep -q -i 'address already in use' "$dir/error.log" 2>/dev/null || break
    done
    if [ "$started" != 1 ]; then
        cat "$dir/error.log" >&2 2>/dev/null || true
        echo "sandbox-server: the server did not start" >&2
        return 1
    fi

    local q_user q_pass
    q_user=${user//\'/\'\'}
    q_pass=${password//\'/\'\'}
    "$client" --no-defaults -S "$sock" -uroot <<SQL
CREATE USER '$q_user'@'127.0.0.1' IDENTIFIED BY '$q_pass';
GRANT ALL PRIVILEGES ON *.* TO '$q_user'@'127.0.0.1' WITH GRANT OPTION;
CREATE USER '$q_user'@'localhost' IDENTIFIED BY '$q_pass';
GRANT ALL PRIVILEGES ON *.* TO '$q_user'@'localhost' WITH GRANT OPTION;
ALTER USER 'root'@'localhost' IDENTIFIED BY '$q_pass';
SQL
    if [ "${TORNQUIL_SANDBOX_NO_SAMPLE:-0}" != 1 ]; then
        "$client" --no-defaults -S "$sock" -u"$user" -p"$password" <"$here/sample-data.sql"
    fi

    cat >"$dir/env" <<ENV
export TORNQUIL_TEST_HOST=127.0.0.1
export TORNQUIL_TEST_PORT=$port
export TORNQUIL_TEST_USER='$q_user'
export TORNQUIL_TEST_PASSWORD='$q_pass'
export TORNQUIL_TEST_SOCKET='$sock'
export TORNQUIL_TEST_SERVER_DIR='$dir'
export TORNQUIL_TEST_TLS_CA='$dir/tls/ca.pem'
export TORNQUIL_TEST_TLS_OTHER_CA='$dir/tls/other-ca.pem'
export TORNQUIL_TEST_TLS_CERT='$dir/tls/client.pem'
export TORNQUIL_TEST_TLS_KEY='$dir/tls/client-key.pem'
ENV
    echo "sandbox-server: MariaDB on 127.0.0.1:$port (login $user), settings in $dir/env"
}

case "$cmd" in
start) start_server ;;
stop) stop_server ;;
env) cat "$dir/env" ;;
*) echo "usage: $0 start|stop|env <folder>" >&2; exit 2 ;;
esac
