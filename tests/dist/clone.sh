# clone_sources SOURCE DEST TIME: DEST as a fresh clone of SOURCE would be, but with the working
# tree's changes: the files that git tracks or would add, as they are in SOURCE, every one
# written at TIME (seconds since 1970), committed once at SOURCE's last commit time (where
# SOURCE is no git checkout git can read, at the time of its newest file). Needs git and tar.
clone_sources() {
    local source=$1 dest=$2 time=$3
    local commit_time list
    list=$(mktemp)
    if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        commit_time=$(git -C "$source" log -1 --format=%ct)
        git -C "$source" ls-files -z --cached --others --exclude-standard |
            (cd "$source" && while IFS= read -r -d '' file; do
                if [[ -e $file ]]; then printf '%s\0' "$file"; fi
            done) >"$list"
    else
        (cd "$source" && find . -path ./build -prune -o -path './build?*' -prune -o \
            -path ./.git -prune -o -type f -print0) >"$list"
    fi
    if [[ -z ${commit_time:-} ]]; then
        commit_time=$(cd "$source" && xargs -0 stat -c %Y <"$list" | sort -n | tail -n 1)
    fi
    mkdir -p "$dest"
    tar -C "$source" --null -T "$list" -cf - | tar -C "$dest" -xf -
    rm -f "$list"
    find "$dest" -exec touch -h -d "@$time" {} +
    local git=(git -C "$dest" -c init.defaultBranch=main -c user.name=Packager
        -c user.email=packager@example.org -c commit.gpgsign=false)
    "${git[@]}" init -q
    "${git[@]}" add -A
    GIT_AUTHOR_DATE="@$commit_time +0000" GIT_COMMITTER_DATE="@$commit_time +0000" \
        "${git[@]}" commit -q -m sources
}
