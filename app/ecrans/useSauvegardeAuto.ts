// Past the lock screen, the automatic backup is tried a minute after opening, then every
// ten minutes; it writes only once a day and only when something changed. Its code loads
// on first use, and its heavy steps run in the backup worker.
import { useEffect } from 'react';

const PREMIER_ESSAI_MS = 60_000;
const INTERVALLE_MS = 600_000;

export function useSauvegardeAuto(principal: boolean): void {
  useEffect(() => {
    if (!principal) return;
    let enCours = false;
    const essayer = () => {
      if (enCours) return;
      enCours = true;
      import('../sauvegarde/automatique')
        .then((m) => m.sauvegarderSiDu())
        .catch(() => undefined)
        .finally(() => {
          enCours = false;
        });
    };
    const premier = setTimeout(essayer, PREMIER_ESSAI_MS);
    const suivants = setInterval(essayer, INTERVALLE_MS);
    return () => {
      clearTimeout(premier);
      clearInterval(suivants);
    };
  }, [principal]);
}
