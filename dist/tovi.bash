# bash completion of tovi(1): commands, their forms, options and their values, setting keys and
# registered script names. Everything is read from the program itself (`tovi --help`,
# `tovi help COMMAND`, `tovi config list`, `tovi scripts list`), so it follows the program it
# completes; the help texts are read once per shell.

declare -gA _tovi_help_cache

# The tovi being completed, with the --home of the line: words on stdout, one a line.
_tovi_program_words() {
  printf '%s\n' "${COMP_WORDS[0]}"
  local i
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      --home) printf '%s\n%s\n' --home "${COMP_WORDS[i + 1]}" ;;
      --home=*) printf '%s\n' "${COMP_WORDS[i]}" ;;
    esac
  done
}

# The help text of COMMAND, one or two words ("" for the overview), read once.
_tovi_help() {
  local key="${COMP_WORDS[0]}|$1"
  if [[ -z ${_tovi_help_cache[$key]+set} ]]; then
    local -a topic
    read -r -a topic <<<"$1"
    _tovi_help_cache[$key]=$("${COMP_WORDS[0]}" help "${topic[@]}" 2>/dev/null)
  fi
  printf '%s\n' "${_tovi_help_cache[$key]}"
}

# The command names of the overview: two-word names ("scripts update") give their first word.
_tovi_commands() {
  _tovi_help "" | sed -n '/^Commands:/,/^$/s/^  \([a-z-]*\).*/\1/p' | sort -u
}

# The words after COMMAND in its usage lines ("config get KEY" gives "get"), and the second
# words of the two-word commands.
_tovi_forms() {
  {
    _tovi_help "$1" | sed -n "s/^\(usage:\)\{0,1\} *tovi $1 \([a-z|-]*\).*/\2/p" | tr '|' '\n'
    _tovi_help "" | sed -n "/^Commands:/,/^\$/s/^  $1 \([a-z-]*\) .*/\1/p"
  } | grep -v '^$' | sort -u
}

# The options COMMAND's help lists (its own and those of every command).
_tovi_options() {
  _tovi_help "$1" | sed -n 's/^  \(-[a-z], \)\{0,1\}\(--[a-z-]*\).*/\1\2/p' |
    sed 's/, /\n/' | sort -u
  [[ -z $1 ]] && printf '%s\n' --version
}

# The value name of OPTION in COMMAND's help ("DIR" for --home), empty for a flag.
_tovi_option_value() {
  _tovi_help "$1" | sed -n "s/^  \(-[a-z], \)\{0,1\}$2 \([A-Z][A-Z.]*\) .*/\2/p" | head -n 1
}

# The key names are the same for every program folder, so they are read from a throwaway one:
# completing never creates or changes the user's folder (nor one a mistyped --home names).
_tovi_setting_keys() {
  if [[ -z ${_tovi_help_cache[${COMP_WORDS[0]}|:keys]+set} ]]; then
    local scratch
    scratch=$(mktemp -d) || return
    _tovi_help_cache[${COMP_WORDS[0]}|:keys]=$(
      "${COMP_WORDS[0]}" --home "$scratch/tovi" config list 2>/dev/null | sed -n 's/ = .*//p'
    )
    rm -rf "$scratch"
  fi
  printf '%s\n' "${_tovi_help_cache[${COMP_WORDS[0]}|:keys]}"
}

# The registered scripts of the program folder the line names, when that folder exists.
_tovi_script_names() {
  local program folder
  mapfile -t program < <(_tovi_program_words)
  folder=$("${program[@]}" --help 2>/dev/null | sed -n 's/^program folder: *//p')
  [[ -n $folder && -f $folder/tovi.ini ]] || return
  "${program[@]}" scripts list 2>/dev/null | cut -f 2
}

# COMPREPLY: the words of $1 (one a line) that begin with $2.
_tovi_reply() {
  mapfile -t COMPREPLY < <(compgen -W "$1" -- "$2")
}

# COMPREPLY: the file names (or, with -d, folder names) that begin with $2, blanks and all.
_tovi_files() {
  # Let bash quote blanks and add the slash of a folder (outside completion compopt refuses).
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen "$1" -- "$2")
}

_tovi() {
  COMPREPLY=()
  local current=${COMP_WORDS[COMP_CWORD]} previous=${COMP_WORDS[COMP_CWORD - 1]}
  # The command and its form: the first two words that are neither options nor their values.
  local command="" form="" i word
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    case $word in
      --home) ((i++)) ;;
      -*)
        if [[ -n $command && -n $(_tovi_option_value "$command" "$word") ]]; then ((i++)); fi
        ;;
      *)
        if [[ -z $command ]]; then
          command=$word
        elif [[ -z $form ]]; then
          form=$word
          break
        fi
        ;;
    esac
  done

  # A two-word command ("scripts update") has a help, and options, of its own.
  if [[ -n $form ]] && _tovi_help "" | grep -q "^  $command $form "; then
    command="$command $form"
    form=""
  fi

  # The value of an option.
  if [[ $previous == -* ]]; then
    case $(_tovi_option_value "$command" "$previous") in
      DIR)
        _tovi_files -d "$current"
        return
        ;;
      FILE)
        _tovi_files -f "$current"
        return
        ;;
      WHERE)
        _tovi_files -f "$current"
        mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(compgen -W "journal stderr" -- "$current")
        return
        ;;
      CODE)
        _tovi_reply "jis"$'\n'"euc"$'\n'"sjis" "$current"
        return
        ;;
      WHEN)
        _tovi_reply "通常"$'\n'"一定間隔"$'\n'"指定時間" "$current"
        return
        ;;
      ?*) return ;;
    esac
  fi

  if [[ $current == -* ]]; then
    _tovi_reply "$(_tovi_options "$command")" "$current"
    return
  fi
  if [[ -z $command ]]; then
    _tovi_reply "$(_tovi_commands)" "$current"
    return
  fi
  if [[ -z $form ]]; then
    local forms
    forms=$(_tovi_forms "$command")
    if [[ $command == help ]]; then
      forms=$(_tovi_commands)
    fi
    if [[ -n $forms ]]; then
      _tovi_reply "$forms" "$current"
      return
    fi
    # A command without positional words ("run", "status") takes options only.
    if ! _tovi_help "$command" | grep -Eq "^usage: tovi $command \[?[A-Z]"; then
      _tovi_reply "$(_tovi_options "$command")" "$current"
      return
    fi
  fi
  # The word after the form: a setting key, a script name, or a file.
  case "$command $form" in
    "config get" | "config set" | "config describe")
      [[ $previous == "$form" ]] && _tovi_reply "$(_tovi_setting_keys)" "$current"
      ;;
    "scripts show" | "scripts enable" | "scripts disable" | "scripts remove" | "scripts set")
      [[ $previous == "$form" ]] && _tovi_reply "$(_tovi_script_names)" "$current"
      ;;
    "help "*) ;;
    *) _tovi_files -f "$current" ;;
  esac
}

complete -F _tovi tovi
