#!/usr/bin/env bash
# The README's Maven commands: install the released jars with their POMs into a local
# repository, then check that the repository holds exactly the released files. This machine has no
# Maven Central, so Maven's own configuration (a settings.xml in a home of the test's own, as a
# user's ~/.m2) takes its plugins from Debian's /usr/share/maven-repo and keeps the local
# repository in WORK_DIR; the README's commands run unchanged.
#
# Usage: maven_install.sh README RELEASE_DIR VERSION WORK_DIR
set -uo pipefail

if [ $# -ne 4 ]; then
  echo "maven_install.sh: usage: maven_install.sh README RELEASE_DIR VERSION WORK_DIR" >&2
  exit 2
fi
readme=$1
release=$(realpath "$2")
version=$3
work=$(realpath -m "$4")
here=$(dirname "$0")

if ! command -v mvn >/dev/null ||
  [ ! -d /usr/share/maven-repo/org/apache/maven/plugins/maven-install-plugin ]; then
  echo "maven_install.sh: Maven or its install plugin is missing; install them with:" \
    "bash scripts/install-deps.sh test (packages maven, libmaven-install-plugin-java)" >&2
  exit 1
fi
rm -rf "$work"
mkdir -p "$work/home/.m2" || exit 1
cat >"$work/home/.m2/settings.xml" <<SETTINGS
<settings>
  <localRepository>$work/repository</localRepository>
  <mirrors>
    <mirror><id>debian</id><mirrorOf>*</mirrorOf><url>file:///usr/share/maven-repo</url></mirror>
  </mirrors>
</settings>
SETTINGS

artifacts=(velmora velmora-testsupport velmora-dbc)
files=()
for artifact in "${artifacts[@]}"; do
  files+=("$release/$artifact-$version.jar" "$release/$artifact-$version.pom")
done
MAVEN_OPTS="-Duser.home=$work/home" EXAMPLE_JAVA_TOOL_OPTIONS="" \
  bash "$here/readme_example.sh" "$readme" maven "${files[@]}" || exit 1

status=0
for artifact in "${artifacts[@]}"; do
  installed="$work/repository/com/tessivar/bms/$artifact/$version"
  for extension in jar pom; do
    if cmp "$release/$artifact-$version.$extension" "$installed/$artifact-$version.$extension"; then
      echo "installed: com.tessivar.bms:$artifact:$version ($extension)"
    else
      echo "maven_install.sh: $installed/$artifact-$version.$extension is missing or differs" \
        "from the released file" >&2
      status=1
    fi
  done
done
exit $status
