// Theme and form display preferences follow the session: at start, when a session
// opens for an account, on a change of layout, theme or lock.
import { useCallback, useEffect, useState } from 'react';
import { appliquerAffichage, appliquerTheme, lireAffichage, lireTheme, type Theme } from '../donnees/apparence';
import { useDernier } from './useDernier';

export function useApparenceSession(compteSessionId: string | undefined, verrouille: boolean, telephone: boolean) {
  const [theme, setTheme] = useState<Theme>(() => lireTheme());

  // Display preferences of the open session's account (none while locked).
  const compteOuvertId = compteSessionId && !verrouille ? compteSessionId : undefined;
  useEffect(() => {
    appliquerAffichage(lireAffichage(compteOuvertId, telephone), compteOuvertId, telephone);
  }, [compteOuvertId, telephone]);

  useEffect(() => {
    appliquerTheme(theme, compteSessionId);
  }, [theme, compteSessionId, verrouille]);

  const courant = useDernier({ theme, compteSessionId });
  const appliquerThemeCourant = useCallback(() => {
    appliquerTheme(courant.current.theme, courant.current.compteSessionId);
  }, [courant]);
  const prendreThemeCompte = useCallback((compteId: string) => setTheme(lireTheme(compteId)), []);
  const basculerTheme = useCallback(() => setTheme((t) => (t === 'sombre' ? 'clair' : 'sombre')), []);

  return { theme, appliquerThemeCourant, prendreThemeCompte, basculerTheme };
}
