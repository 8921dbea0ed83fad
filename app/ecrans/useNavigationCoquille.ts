// Navigation state of the shell: the screen shown, its history, the drawers, and what
// the screens report (unsaved form, sub-view). Every function returned keeps its
// identity for the life of the shell.
import { useCallback, useRef, useState, type MutableRefObject, type ReactNode } from 'react';
import { MODULES, moduleParId } from '../donnees/catalogue';
import type { Capacites, Ecran } from '../coquille/contexte';
import {
  appliquerNavigation,
  continuerSaisie as continuerSaisieEtat,
  demanderNavigation,
  etatInitial,
  quitterSansEnregistrer as quitterSansEnregistrerEtat,
  type EtatNavigation,
  type Navigation,
} from './navigation';

/** What a navigation request is checked against, read when the request comes. */
export interface DroitsNavigation {
  capacites: Capacites;
  secondaire: boolean;
}

export function useNavigationCoquille(droits: MutableRefObject<DroitsNavigation>) {
  const [nav, setNav] = useState<EtatNavigation>(() => etatInitial(MODULES[0].id));
  const [barreContextuelle, definirBarreContextuelle] = useState<ReactNode | null>(null);
  const navRef = useRef(nav);

  const majNav = useCallback((suivant: EtatNavigation | null) => {
    if (!suivant || suivant === navRef.current) return;
    const avant = navRef.current;
    navRef.current = suivant;
    setNav(suivant);
    if (avant.ecran !== suivant.ecran || avant.moduleId !== suivant.moduleId) {
      definirBarreContextuelle(null);
      window.scrollTo(0, 0);
    }
  }, []);

  const naviguer = useCallback(
    (n: Navigation) => {
      const { capacites, secondaire } = droits.current;
      majNav(demanderNavigation(navRef.current, n, capacites, secondaire));
    },
    [droits, majNav],
  );

  const ouvrirEcran = useCallback(
    (ecran: Ecran, reinitialiser = false) => naviguer({ type: 'ecran', ecran, reinitialiser }),
    [naviguer],
  );

  const ouvrirModule = useCallback(
    (moduleId: string) => naviguer({ type: 'module', moduleId: moduleParId(moduleId).id }),
    [naviguer],
  );

  // After an unlock: the screens were not shown while locked, so no form can hold this move.
  const allerAccueil = useCallback(() => {
    majNav(
      appliquerNavigation(
        { ...navRef.current, formulaireModifie: false },
        { type: 'ecran', ecran: 'accueil', reinitialiser: true },
      ),
    );
  }, [majNav]);

  const signalerFormulaireModifie = useCallback(
    (modifie: boolean) => {
      if (navRef.current.formulaireModifie !== modifie) majNav({ ...navRef.current, formulaireModifie: modifie });
    },
    [majNav],
  );

  const signalerSousVue = useCallback(
    (vue: string) => {
      if (navRef.current.sousVue !== vue) majNav({ ...navRef.current, sousVue: vue });
    },
    [majNav],
  );

  const fermerTiroirs = useCallback(() => {
    const n = navRef.current;
    if (n.tiroirModules || n.tiroirPlus) majNav({ ...n, tiroirModules: false, tiroirPlus: false });
  }, [majNav]);

  const basculerTiroir = useCallback(
    (quel: 'modules' | 'plus') => {
      const n = navRef.current;
      majNav(
        quel === 'modules'
          ? { ...n, tiroirModules: !n.tiroirModules, tiroirPlus: false }
          : { ...n, tiroirPlus: !n.tiroirPlus, tiroirModules: false },
      );
    },
    [majNav],
  );

  const continuerSaisie = useCallback(() => majNav(continuerSaisieEtat(navRef.current)), [majNav]);
  const quitterSansEnregistrer = useCallback(() => majNav(quitterSansEnregistrerEtat(navRef.current)), [majNav]);

  return {
    nav,
    navRef,
    majNav,
    barreContextuelle,
    definirBarreContextuelle,
    ouvrirEcran,
    ouvrirModule,
    allerAccueil,
    signalerFormulaireModifie,
    signalerSousVue,
    fermerTiroirs,
    basculerTiroir,
    continuerSaisie,
    quitterSansEnregistrer,
  };
}
