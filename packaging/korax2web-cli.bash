# Bash completion of korax2web-cli. The commands and each command's options come from the
# program's own help text, so that they stay as the program has them; --race offers the race
# ids of the database, dump its tables, --set the keys of the stored settings.

_korax2web_cli() {
    local program=${COMP_WORDS[0]} cur=${COMP_WORDS[COMP_CWORD]} prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    # The database and the command given so far: global options stand before the command.
    local db= command= i
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
        --db) ((i++)); db=${COMP_WORDS[i]} ;;
        --db=*) db=${COMP_WORDS[i]#--db=} ;;
        -*) ;;
        *) command=${COMP_WORDS[i]}; break ;;
        esac
    done
    local dbargs=()
    [[ -n $db ]] && dbargs=(--db "$db")

    case $prev in
    --db)
        COMPREPLY=($(compgen -f -X '!*.[mM][dD][bB]' -- "$cur") $(compgen -d -S / -- "$cur"))
        compopt -o filenames -o nospace 2>/dev/null
        return ;;
    --out)
        COMPREPLY=($(compgen -d -- "$cur"))
        compopt -o filenames 2>/dev/null
        return ;;
    --race)
        COMPREPLY=($(compgen -W "$("$program" "${dbargs[@]}" races 2>/dev/null | cut -f2)" -- "$cur"))
        return ;;
    --set)
        local keys="Spuren= Anomalie= MinZeit= Ordner=" n
        for n in 0 1 2 3 4 5 6 7 8; do keys+=" CHK$n="; done
        for n in 1 2 3 4 5 6 7 8; do keys+=" Farbe$n="; done
        COMPREPLY=($(compgen -W "$keys" -- "$cur"))
        compopt -o nospace 2>/dev/null
        return ;;
    --id | --pos | --zeit | --runden | --lanes | --minutes | --runs | --speed | --seed | --listen)
        return ;;
    esac

    # The commands' lines of the help text: "  NAME [OPTIONS]   what it does".
    local synopses
    synopses=$("$program" --help 2>/dev/null | awk '/^Befehle:/ { f = 1; next } /^$/ { f = 0 } f')
    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--db --help --version" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$(awk '{ print $1 }' <<<"$synopses")" -- "$cur"))
        fi
        return
    fi
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(awk -v c="$command" '$1 == c' <<<"$synopses" | grep -o -- '--[a-z]*')" -- "$cur"))
        return
    fi
    case $command in
    demo)
        COMPREPLY=($(compgen -d -- "$cur"))
        compopt -o filenames 2>/dev/null ;;
    dump)
        # One name a line; a name may hold blanks.
        local IFS=$'\n'
        COMPREPLY=($(compgen -W "$("$program" "${dbargs[@]}" tables 2>/dev/null)" -- "$cur"))
        compopt -o filenames 2>/dev/null ;;
    esac
}
complete -F _korax2web_cli korax2web-cli
