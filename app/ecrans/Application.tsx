// The application shell: boot, the choice between setup, lock screen and main screens,
// the session with its timers, navigation state and the back protocol.
import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import produit from '../../produit.json';
import { ecrireLocal, ecrireSession, lireSession, retirerSession } from '../commun/stockage';
import { lireTout, ouvrirBase } from '../donnees/base';
import { MODULES, moduleParId } from '../donnees/catalogue';
import type { Compte } from '../comptes/compte';
import { capacitesRole, normaliserRole } from '../comptes/roles';
import {
  CLE_SESSION,
  DELAI_SESSION_SECONDAIRE,
  DELAI_VERROU_PRINCIPAL,
  PERIODE_CONTROLE,
  RAISON_ARRIERE_PLAN,
  RAISON_INACTIVITE,
  RAISON_MANUELLE,
  delaiEcoule,
  sessionAuDemarrage,
} from '../comptes/session';
import { EcranVerrouillage } from '../comptes/EcranVerrouillage';
import {
  appliquerAffichage,
  appliquerTheme,
  definirModeTelephone,
  lireAffichage,
  lireTheme,
  type Theme,
} from '../donnees/apparence';
import { compterModules } from './comptages';
import { ContexteCoquille, type Coquille, type Disposition } from '../coquille/contexte';
import { clavierOuvert, dispositionCourante, ouvreClavier } from './disposition';
import { identiteCourante, lireIdentite, paysParCode, type Structure } from '../donnees/identite';
import {
  appliquerNavigation,
  continuerSaisie,
  demanderNavigation,
  etatInitial,
  quitterSansEnregistrer,
  traiterRetour,
  type Ecran,
  type EtatNavigation,
  type Navigation,
  type Surcouche,
} from './navigation';
import { detecterModeSecondaire, etatServeurWifi } from './raccordements';
import { detecterApresMaj } from './versions';
import { EnTeteSimple } from './EnTeteSimple';
import { EcranRejoindre } from './EcranRejoindre';

// The main frame loads while the lock screen is shown: the first screen needs less code.
const chargerCadre = () => import('./Coquille').then((m) => ({ default: m.Coquille }));
const Cadre = lazy(chargerCadre);
const EcranAssistant = lazy(() => import('../comptes/EcranAssistant').then((m) => ({ default: m.EcranAssistant })));

export const CLE_MODE_SECONDAIRE = 'vestra-wifi-mode-secondaire';
const NOM_APPLI = produit.nom;

function Chargement({ erreur }: { erreur?: string }) {
  return (
    <div className="v-chargement" aria-busy={!erreur}>
      <img src="icones/application.svg" alt="" width={56} height={56} />
      <p>Chargement de {NOM_APPLI}...</p>
      {erreur && (
        <p className="v-message v-message--erreur" role="alert">
          {erreur}
        </p>
      )}
    </div>
  );
}

// Version whose welcome card is pending: decided once, when the page starts.
const versionAccueilDemarrage = typeof window !== 'undefined' ? detecterApresMaj(produit.version) : null;

export function Application() {
  const [pret, setPret] = useState(false);
  const [erreurDemarrage, setErreurDemarrage] = useState('');
  const [secondaire, setSecondaire] = useState(false);
  const [comptes, setComptes] = useState<Compte[]>([]);
  const [compte, setCompte] = useState<Compte | null>(null);
  const [verrouille, setVerrouille] = useState(false);
  const [raison, setRaison] = useState('');
  const [identite, setIdentite] = useState<Structure>(identiteCourante());
  const [nav, setNav] = useState<EtatNavigation>(() => etatInitial(MODULES[0].id));
  const [formation, setFormation] = useState(false);
  const [comptages, setComptages] = useState<Record<string, number>>({});
  const [theme, setTheme] = useState<Theme>(() => lireTheme());
  const [disposition, setDisposition] = useState<Disposition>(() => dispositionCourante());
  const [rappelMaj, setRappelMaj] = useState(false);
  const [barreContextuelle, setBarreContextuelle] = useState<ReactNode | null>(null);
  const [surcouche, setSurcouche] = useState<ReactNode | null>(null);
  const [versionAccueil, setVersionAccueil] = useState<string | null>(versionAccueilDemarrage);
  const [, setEtatWifi] = useState<unknown>(null);

  const navRef = useRef(nav);
  const surcouchesRef = useRef<Partial<Record<Surcouche, () => void>>>({});
  const derniereSaisie = useRef(Date.now());
  const telephone = disposition === 'telephone';
  const role = normaliserRole(compte?.role);
  const capacites = useMemo(() => capacitesRole(role), [role]);
  const capacitesRef = useRef(capacites);
  capacitesRef.current = capacites;
  const secondaireRef = useRef(secondaire);
  secondaireRef.current = secondaire;

  const majNav = useCallback((suivant: EtatNavigation | null) => {
    if (!suivant || suivant === navRef.current) return;
    const avant = navRef.current;
    navRef.current = suivant;
    setNav(suivant);
    if (avant.ecran !== suivant.ecran || avant.moduleId !== suivant.moduleId) {
      setBarreContextuelle(null);
      window.scrollTo(0, 0);
    }
  }, []);

  const recompter = useCallback(async () => {
    if (secondaireRef.current) return;
    setComptages(await compterModules());
  }, []);

  const naviguer = useCallback(
    (n: Navigation) => {
      majNav(demanderNavigation(navRef.current, n, capacitesRef.current, secondaireRef.current));
    },
    [majNav],
  );

  const ouvrirEcran = useCallback(
    (ecran: Ecran, reinitialiser = false) => {
      naviguer({ type: 'ecran', ecran, reinitialiser });
    },
    [naviguer],
  );

  const ouvrirModule = useCallback(
    (moduleId: string) => {
      naviguer({ type: 'module', moduleId: moduleParId(moduleId).id });
    },
    [naviguer],
  );

  // Home always shows fresh counts.
  useEffect(() => {
    if (pret && compte && !verrouille && nav.ecran === 'accueil') void recompter();
  }, [pret, compte, verrouille, nav.ecran, nav.historique, recompter]);

  // The team screen always works on a fresh account list.
  useEffect(() => {
    if (nav.ecran === 'equipe') void lireTout<Compte>('comptes').then(setComptes);
  }, [nav.ecran]);

  const emettre = useCallback((nom: string, annulable: boolean) => {
    const e = new Event(nom, { cancelable: annulable });
    window.dispatchEvent(e);
    return e.defaultPrevented;
  }, []);

  const traiterDemandeRetour = useCallback(() => {
    majNav(traiterRetour(navRef.current, { surcouches: surcouchesRef.current, emettre }));
  }, [emettre, majNav]);

  const retour = useCallback(() => {
    window.dispatchEvent(new Event('vestra-back'));
  }, []);

  useEffect(() => {
    window.addEventListener('vestra-back', traiterDemandeRetour);
    return () => window.removeEventListener('vestra-back', traiterDemandeRetour);
  }, [traiterDemandeRetour]);

  // The platform's back action never leaves the application: it becomes a back request.
  useEffect(() => {
    if (location.href.includes('rejoindre-equipe')) return;
    history.replaceState({ vestra: 'base' }, '');
    history.pushState({ vestra: 'garde' }, '');
    const surRetour = () => {
      if (location.href.includes('rejoindre-equipe')) return;
      retour();
      history.pushState({ vestra: 'garde' }, '');
    };
    window.addEventListener('popstate', surRetour);
    return () => window.removeEventListener('popstate', surRetour);
  }, [retour]);

  // Layout class, re-evaluated on every resize and orientation change.
  useEffect(() => {
    const evaluer = () => setDisposition(dispositionCourante());
    window.addEventListener('resize', evaluer);
    window.addEventListener('orientationchange', evaluer);
    return () => {
      window.removeEventListener('resize', evaluer);
      window.removeEventListener('orientationchange', evaluer);
    };
  }, []);

  useEffect(() => {
    document.documentElement.classList.toggle('vestra-apk-phone', telephone);
    definirModeTelephone(telephone);
  }, [telephone]);

  // Display preferences: at start, when a session opens for an account, on mode change.
  const compteId = compte && !verrouille ? compte.id : undefined;
  useEffect(() => {
    appliquerAffichage(lireAffichage(compteId, telephone), compteId, telephone);
  }, [compteId, telephone]);

  // Theme follows the session: re-applied on every change of theme, account or lock.
  useEffect(() => {
    appliquerTheme(theme, compte?.id);
  }, [theme, compte?.id, verrouille]);

  // On-screen keyboard of small screens hides the sticky bars.
  useEffect(() => {
    let minuterie: number | undefined;
    const evaluer = () => {
      const vv = window.visualViewport;
      const ouvert = clavierOuvert(
        window.innerWidth,
        ouvreClavier(document.activeElement),
        vv ? vv.height : window.innerHeight,
        window.innerHeight,
      );
      document.documentElement.classList.toggle('vestra-kb-open', ouvert);
    };
    const apresPerte = () => {
      window.clearTimeout(minuterie);
      minuterie = window.setTimeout(evaluer, 40);
    };
    document.addEventListener('focusin', evaluer);
    document.addEventListener('focusout', apresPerte);
    window.visualViewport?.addEventListener('resize', evaluer);
    window.addEventListener('resize', evaluer);
    return () => {
      window.clearTimeout(minuterie);
      document.removeEventListener('focusin', evaluer);
      document.removeEventListener('focusout', apresPerte);
      window.visualViewport?.removeEventListener('resize', evaluer);
      window.removeEventListener('resize', evaluer);
    };
  }, []);

  // Boot sequence.
  useEffect(() => {
    let fini = false;
    (async () => {
      await ouvrirBase();
      performance.mark?.('vestra-base');
      if (await detecterModeSecondaire()) {
        setSecondaire(true);
        setPret(true);
        return;
      }
      const [liste, id] = await Promise.all([lireTout<Compte>('comptes'), lireIdentite()]);
      const depart = sessionAuDemarrage(liste, lireSession(CLE_SESSION));
      performance.mark?.('vestra-comptes');
      if (fini) return;
      setComptes(liste);
      setCompte(depart.compte);
      setVerrouille(depart.verrouille);
      setRaison(depart.raison);
      setIdentite(id);
      if (depart.compte && !depart.verrouille) {
        derniereSaisie.current = Date.now();
        setTheme(lireTheme(depart.compte.id));
      }
      // Held for the team screen; start-up does not wait for the host's answer.
      etatServeurWifi().then(
        (etat) => {
          if (!fini) setEtatWifi(etat);
        },
        () => {
          // No host or no answer: the team screen shows the server as stopped.
        },
      );
      // The lock screen needs no counts: it shows at once and they follow.
      if (depart.compte && !depart.verrouille) await recompter();
      else void recompter();
      if (!fini) setPret(true);
      // Fetch the frame once the first screen is up, so unlocking shows it without a wait.
      const prechargement = () => {
        void chargerCadre().catch(() => {
          /* retried by the lazy frame itself */
        });
      };
      if (typeof requestIdleCallback === 'function') requestIdleCallback(prechargement, { timeout: 1500 });
      else setTimeout(prechargement, 300);
    })().catch((e: unknown) => {
      // The loading text stays; say why so the user can act (free space, private window).
      setErreurDemarrage(`Impossible d'ouvrir les données locales : ${e instanceof Error ? e.message : String(e)}`);
    });
    return () => {
      fini = true;
    };
  }, [recompter]);

  const ouvrirSession = useCallback(
    (c: Compte, liste?: Compte[], id?: Structure) => {
      ecrireSession(CLE_SESSION, c.id);
      derniereSaisie.current = Date.now();
      if (liste) setComptes(liste);
      if (id) setIdentite(id);
      setCompte(c);
      setVerrouille(false);
      setRaison('');
      setTheme(lireTheme(c.id));
      // The screens were not shown while locked: no form can hold this move.
      majNav(
        appliquerNavigation(
          { ...navRef.current, formulaireModifie: false },
          { type: 'ecran', ecran: 'accueil', reinitialiser: true },
        ),
      );
      void recompter();
    },
    [majNav, recompter],
  );

  const fermerTiroirs = useCallback(() => {
    const n = navRef.current;
    if (n.tiroirModules || n.tiroirPlus) majNav({ ...n, tiroirModules: false, tiroirPlus: false });
  }, [majNav]);

  // Nothing of the session may stay on top of the lock screen: overlays drawn
  // outside the frame (document viewer, dialogs) are closed with it.
  const fermerSurcouches = useCallback(() => {
    for (const fermer of Object.values(surcouchesRef.current)) {
      try {
        fermer?.();
      } catch {
        /* an overlay that fails to close must not block the lock */
      }
    }
    surcouchesRef.current = {};
    setSurcouche(null);
    window.dispatchEvent(new Event('vestra-verrouillage'));
  }, []);

  const verrouillerAvec = useCallback(
    (motif: string) => {
      fermerSurcouches();
      retirerSession(CLE_SESSION);
      setRaison(motif);
      setVerrouille(true);
      fermerTiroirs();
      // The lock screen checks PINs against the accounts as stored now: one added or
      // revoked since start-up (another tab, the team screen) counts from this lock on.
      lireTout<Compte>('comptes').then(setComptes, () => {
        /* the accounts already held stay */
      });
    },
    [fermerTiroirs, fermerSurcouches],
  );

  const verrouiller = useCallback(() => {
    appliquerTheme(theme, compte?.id);
    if (secondaireRef.current) {
      // Team logout belongs to the secondary-device session; back to the join screen.
      fermerSurcouches();
      setCompte(null);
      return;
    }
    verrouillerAvec(RAISON_MANUELLE);
  }, [theme, compte?.id, verrouillerAvec, fermerSurcouches]);

  // Inactivity and background timers, while a session is open.
  const sessionOuverte = !!compte && !verrouille;
  useEffect(() => {
    if (!sessionOuverte) return;
    const delai = secondaire ? DELAI_SESSION_SECONDAIRE : DELAI_VERROU_PRINCIPAL;
    derniereSaisie.current = Date.now();
    let cacheLe: number | null = null;
    const saisie = () => {
      derniereSaisie.current = Date.now();
    };
    const terminer = (motif: string) => {
      if (secondaire) {
        fermerSurcouches();
        setCompte(null);
      } else verrouillerAvec(motif);
    };
    // While hidden the periodic check waits: coming back decides, so a long stay in
    // the background is reported as such even where hidden pages keep their timers.
    const controle = window.setInterval(() => {
      if (cacheLe === null && delaiEcoule(Date.now(), derniereSaisie.current, delai)) terminer(RAISON_INACTIVITE);
    }, PERIODE_CONTROLE);
    const visibilite = () => {
      if (document.visibilityState === 'hidden') {
        cacheLe = Date.now();
        return;
      }
      if (cacheLe !== null && delaiEcoule(Date.now(), cacheLe, delai)) terminer(RAISON_ARRIERE_PLAN);
      else if (delaiEcoule(Date.now(), derniereSaisie.current, delai)) terminer(RAISON_INACTIVITE);
      cacheLe = null;
    };
    window.addEventListener('pointerdown', saisie, true);
    window.addEventListener('keydown', saisie, true);
    document.addEventListener('visibilitychange', visibilite);
    return () => {
      window.clearInterval(controle);
      window.removeEventListener('pointerdown', saisie, true);
      window.removeEventListener('keydown', saisie, true);
      document.removeEventListener('visibilitychange', visibilite);
    };
  }, [sessionOuverte, secondaire, compte?.id, verrouillerAvec, fermerSurcouches]);

  const rechargerComptes = useCallback(async () => {
    setComptes(await lireTout<Compte>('comptes'));
  }, []);

  // A team device's account comes from its team session only: whatever this device
  // had open (or locked) is left behind, so the switch can never bypass the PIN.
  const passerSecondaire = useCallback(() => {
    ecrireLocal(CLE_MODE_SECONDAIRE, '1');
    retirerSession(CLE_SESSION);
    setCompte(null);
    setVerrouille(false);
    setSecondaire(true);
  }, []);

  // Reads the accounts again and takes the start-up session rules from there.
  const reprendreSession = useCallback(async () => {
    const liste = await lireTout<Compte>('comptes');
    const depart = sessionAuDemarrage(liste, null);
    setComptes(liste);
    setCompte(depart.compte);
    setVerrouille(depart.verrouille);
    setRaison(depart.raison);
  }, []);

  const quitterSecondaire = useCallback(async () => {
    await reprendreSession();
    setSecondaire(false);
  }, [reprendreSession]);

  const coquille: Coquille = useMemo(
    () => ({
      compte,
      utilisateur: compte?.identifiant || 'proprietaire',
      role,
      capacites,
      comptes,
      rechargerComptes,
      identite,
      definirIdentite: setIdentite,
      indicatifTelephone: `${paysParCode(identite.paysCode).indicatif} `,
      modeSecondaire: secondaire,
      modeFormation: formation,
      definirModeFormation: setFormation,
      pratiquerModule: (moduleId: string) => {
        setFormation(true);
        ouvrirModule(moduleId);
      },
      comptages,
      recompter,
      donneesModifiees: () => {
        void recompter();
      },
      ecran: nav.ecran,
      moduleId: nav.moduleId,
      ouvrirEcran,
      ouvrirModule,
      retour,
      signalerSurcouche: (genre: Surcouche, fermer?: () => void) => {
        const f = fermer ?? (() => {});
        surcouchesRef.current = { ...surcouchesRef.current, [genre]: f };
        return () => {
          if (surcouchesRef.current[genre] === f) {
            const reste = { ...surcouchesRef.current };
            delete reste[genre];
            surcouchesRef.current = reste;
          }
        };
      },
      signalerFormulaireModifie: (modifie: boolean) => {
        if (navRef.current.formulaireModifie !== modifie) majNav({ ...navRef.current, formulaireModifie: modifie });
      },
      signalerSousVue: (vue: string) => {
        if (navRef.current.sousVue !== vue) majNav({ ...navRef.current, sousVue: vue });
      },
      definirBarreContextuelle: setBarreContextuelle,
      disposition,
      telephone,
      theme,
      basculerTheme: () => setTheme((t) => (t === 'sombre' ? 'clair' : 'sombre')),
      verrouiller,
      rappelMaj,
      definirRappelMaj: setRappelMaj,
      afficherSurcouche: setSurcouche,
    }),
    [
      compte,
      role,
      capacites,
      comptes,
      rechargerComptes,
      identite,
      secondaire,
      formation,
      comptages,
      recompter,
      nav.ecran,
      nav.moduleId,
      ouvrirEcran,
      ouvrirModule,
      retour,
      majNav,
      disposition,
      telephone,
      theme,
      verrouiller,
      rappelMaj,
    ],
  );

  if (!pret) return <Chargement erreur={erreurDemarrage} />;

  if (secondaire && !compte) {
    return (
      <>
        <EnTeteSimple />
        <EcranRejoindre onQuitter={() => void quitterSecondaire()} />
      </>
    );
  }

  if (!compte) {
    return (
      <>
        <EnTeteSimple />
        <Suspense fallback={<Chargement />}>
          <EcranAssistant
            onTermine={(c, id) => ouvrirSession(c, [c], id)}
            onSecondaire={passerSecondaire}
            onDejaConfigure={reprendreSession}
          />
        </Suspense>
      </>
    );
  }

  if (verrouille && !secondaire) {
    return (
      <>
        <EnTeteSimple />
        <EcranVerrouillage
          comptes={comptes}
          raison={raison}
          onDeverrouille={(c) => ouvrirSession(c)}
          onSecondaire={passerSecondaire}
        />
      </>
    );
  }

  return (
    <ContexteCoquille.Provider value={coquille}>
      <Suspense fallback={<Chargement />}>
        <Cadre
          nav={nav}
          barreContextuelle={barreContextuelle}
          surcouche={surcouche}
          versionAccueil={versionAccueil}
          fermerVersionAccueil={() => setVersionAccueil(null)}
          basculerTiroir={(quel) => {
            const n = navRef.current;
            majNav(
              quel === 'modules'
                ? { ...n, tiroirModules: !n.tiroirModules, tiroirPlus: false }
                : { ...n, tiroirPlus: !n.tiroirPlus, tiroirModules: false },
            );
          }}
          fermerTiroirs={fermerTiroirs}
          continuerSaisie={() => majNav(continuerSaisie(navRef.current))}
          quitterSansEnregistrer={() => majNav(quitterSansEnregistrer(navRef.current))}
        />
      </Suspense>
    </ContexteCoquille.Provider>
  );
}
