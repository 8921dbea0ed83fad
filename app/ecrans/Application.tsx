// The application shell: chooses between setup, the lock screen and the main screens,
// and hands the screens the shell's context. Each concern lives in its own hook:
// start-up, session, timers, navigation, back requests, overlays, layout, appearance.
import { lazy, Suspense, useCallback, useMemo, useRef, useState } from 'react';
import produit from '../../produit.json';
import { capacitesRole, normaliserRole } from '../comptes/roles';
import { EcranVerrouillage } from '../comptes/EcranVerrouillage';
import { ContexteCoquille, type ServicesCoquille } from '../coquille/contexte';
import { identiteCourante, paysParCode, type Structure } from '../donnees/identite';
import { Chargement } from './Chargement';
import { EnTeteSimple } from './EnTeteSimple';
import { useApparenceSession } from './useApparenceSession';
import { useAppareilEquipe } from './useAppareilEquipe';
import { useClavierVirtuel } from './useClavierVirtuel';
import { useComptages } from './useComptages';
import { useConflits } from './useConflits';
import { useDemarrage } from './useDemarrage';
import { useDisposition } from './useDisposition';
import { useMinuteriesSession } from './useMinuteriesSession';
import { useNavigationCoquille, type DroitsNavigation } from './useNavigationCoquille';
import { useProtocoleRetour } from './useProtocoleRetour';
import { useRafraichissements } from './useRafraichissements';
import { useSession } from './useSession';
import { useSurcouches } from './useSurcouches';
import { detecterApresMaj } from './versions';

// The main frame loads while the lock screen is shown: the first screen needs less code.
const chargerCadre = () => import('./Coquille').then((m) => ({ default: m.Coquille }));
const Cadre = lazy(chargerCadre);
const EcranRejoindre = lazy(() => import('../secondaire/EcranRejoindre').then((m) => ({ default: m.EcranRejoindre })));
const EcranAssistant = lazy(() => import('../comptes/EcranAssistant').then((m) => ({ default: m.EcranAssistant })));

// Fetch the frame once the first screen is up, so unlocking shows it without a wait.
const prechargerCadre = () => {
  void chargerCadre().catch(() => {
    /* retried by the lazy frame itself */
  });
};

// Version whose welcome card is pending: decided once, when the page starts.
const versionAccueilDemarrage = typeof window !== 'undefined' ? detecterApresMaj(produit.version) : null;

export function Application() {
  const [secondaire, definirSecondaire] = useState(false);
  const [identite, definirIdentite] = useState<Structure>(identiteCourante());
  const [formation, definirModeFormation] = useState(false);
  const [rappelMaj, definirRappelMaj] = useState(false);
  const [versionAccueil, setVersionAccueil] = useState<string | null>(versionAccueilDemarrage);

  const disposition = useDisposition();
  const telephone = disposition === 'telephone';
  useClavierVirtuel();
  const { comptages, recompter } = useComptages();
  const { conflits, conflitsReportes, ajouterConflits, retirerPremier, reporterConflits, rouvrirConflits } =
    useConflits();
  const { fermetures, surcouche, afficherSurcouche, signalerSurcouche, fermerSurcouches } = useSurcouches();
  // Navigation requests are checked against the rights of the session open when they come.
  const droits = useRef<DroitsNavigation>({ capacites: capacitesRole('lecteur'), secondaire: false });
  const navigation = useNavigationCoquille(droits);
  const { nav, navRef, majNav, ouvrirModule } = navigation;
  const retour = useProtocoleRetour(navRef, majNav, fermetures);

  // The session and the appearance need each other: the theme follows the account,
  // and a lock applies the theme in force first.
  const themeLiens = useRef({ appliquerThemeCourant: () => {}, prendreThemeCompte: (_id: string) => {} });
  const equipeLiens = useRef({ terminer: (_message: string) => {} });
  const session = useSession({
    secondaire,
    definirSecondaire,
    fermerSurcouches,
    fermerTiroirs: navigation.fermerTiroirs,
    allerAccueil: navigation.allerAccueil,
    recompter,
    definirIdentite,
    prendreThemeCompte: (id) => themeLiens.current.prendreThemeCompte(id),
    appliquerThemeCourant: () => themeLiens.current.appliquerThemeCourant(),
    terminerSessionEquipe: (message) => equipeLiens.current.terminer(message),
  });
  const { compte, comptes, verrouille } = session;
  const apparence = useApparenceSession(compte?.id, verrouille, telephone);
  themeLiens.current = apparence;
  const appareil = useAppareilEquipe({
    definirCompteEquipe: session.definirCompteEquipe,
    definirIdentite,
    fermerSurcouches,
    allerAccueil: navigation.allerAccueil,
    recompter,
    ajouterConflits,
  });
  equipeLiens.current = { terminer: (message) => void appareil.terminer(message) };

  const role = normaliserRole(compte?.role);
  const capacites = useMemo(() => capacitesRole(role), [role]);
  droits.current = { capacites, secondaire };

  const { pret, erreurDemarrage, etatWifi } = useDemarrage({
    entrerSecondaire: async (d) => {
      definirSecondaire(true);
      await appareil.reprendre(d);
    },
    demarrer: session.demarrer,
    definirIdentite,
    recompter,
    precharger: prechargerCadre,
  });
  useMinuteriesSession(
    !!compte && !verrouille,
    secondaire,
    compte?.id,
    session.derniereSaisie,
    session.terminerSession,
  );
  useRafraichissements(pret, compte, verrouille, nav.ecran, nav.historique, recompter, session.rechargerComptes);

  const pratiquerModule = useCallback(
    (moduleId: string) => {
      definirModeFormation(true);
      ouvrirModule(moduleId);
    },
    [ouvrirModule],
  );
  // Counts follow at once; team work hears of every committed write from the store itself.
  const donneesModifiees = useCallback(() => {
    void recompter();
  }, [recompter]);

  const coquille: ServicesCoquille = useMemo(
    () => ({
      compte,
      utilisateur: compte?.identifiant || 'proprietaire',
      role,
      capacites,
      comptes,
      rechargerComptes: session.rechargerComptes,
      identite,
      definirIdentite,
      indicatifTelephone: `${paysParCode(identite.paysCode).indicatif} `,
      modeSecondaire: secondaire,
      modeFormation: formation,
      definirModeFormation,
      pratiquerModule,
      comptages,
      recompter,
      donneesModifiees,
      ecran: nav.ecran,
      moduleId: nav.moduleId,
      ouvrirEcran: navigation.ouvrirEcran,
      ouvrirModule,
      retour,
      signalerSurcouche,
      signalerFormulaireModifie: navigation.signalerFormulaireModifie,
      signalerSousVue: navigation.signalerSousVue,
      definirBarreContextuelle: navigation.definirBarreContextuelle,
      disposition,
      telephone,
      theme: apparence.theme,
      basculerTheme: apparence.basculerTheme,
      verrouiller: session.verrouiller,
      conflits,
      ajouterConflits,
      conflitsReportes,
      rouvrirConflits,
      rappelMaj,
      definirRappelMaj,
      afficherSurcouche,
    }),
    [
      compte,
      role,
      capacites,
      comptes,
      session.rechargerComptes,
      identite,
      secondaire,
      formation,
      pratiquerModule,
      comptages,
      recompter,
      donneesModifiees,
      nav.ecran,
      nav.moduleId,
      navigation.ouvrirEcran,
      ouvrirModule,
      retour,
      signalerSurcouche,
      navigation.signalerFormulaireModifie,
      navigation.signalerSousVue,
      navigation.definirBarreContextuelle,
      disposition,
      telephone,
      apparence.theme,
      apparence.basculerTheme,
      session.verrouiller,
      conflits,
      ajouterConflits,
      conflitsReportes,
      rouvrirConflits,
      rappelMaj,
      afficherSurcouche,
    ],
  );

  if (!pret) return <Chargement erreur={erreurDemarrage} />;

  if (secondaire && !compte) {
    return (
      <>
        <EnTeteSimple />
        <Suspense fallback={<Chargement />}>
          <EcranRejoindre
            organisation={appareil.infos.organisation}
            inviteParam={appareil.infos.inviteParam}
            erreurInitiale={appareil.infos.erreur}
            peutQuitter={appareil.infos.peutQuitter}
            onConnecte={(r) => void appareil.ouvrir(r)}
            onQuitter={async () => {
              await appareil.quitterMode();
              await session.quitterSecondaire();
            }}
          />
        </Suspense>
      </>
    );
  }

  if (!compte) {
    return (
      <>
        <EnTeteSimple />
        <Suspense fallback={<Chargement />}>
          <EcranAssistant
            onTermine={(c, id) => session.ouvrirSession(c, [c], id)}
            onSecondaire={session.passerSecondaire}
            onDejaConfigure={session.reprendreSession}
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
          raison={session.raison}
          onDeverrouille={(c) => session.ouvrirSession(c)}
          onSecondaire={session.passerSecondaire}
        />
      </>
    );
  }

  return (
    <ContexteCoquille.Provider value={coquille}>
      <Suspense fallback={<Chargement />}>
        <Cadre
          nav={nav}
          barreContextuelle={navigation.barreContextuelle}
          surcouche={surcouche}
          versionAccueil={versionAccueil}
          fermerVersionAccueil={() => setVersionAccueil(null)}
          basculerTiroir={navigation.basculerTiroir}
          fermerTiroirs={navigation.fermerTiroirs}
          continuerSaisie={navigation.continuerSaisie}
          quitterSansEnregistrer={navigation.quitterSansEnregistrer}
          etatWifiDemarrage={etatWifi}
          conflitResolu={retirerPremier}
          reporterConflits={reporterConflits}
        />
      </Suspense>
    </ContexteCoquille.Provider>
  );
}
