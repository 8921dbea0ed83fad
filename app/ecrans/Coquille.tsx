// Frame of the main screens: banners, header, side bar, drawers, bottom bar, the
// contextual bar and the current screen, plus the overlays the shell keeps.
import { lazy, Suspense, useEffect, useRef, useState, type ReactNode } from 'react';
import produit from '../../produit.json';
import { Bouton } from '../commun/ui/Bouton';
import { Dialogue } from '../commun/ui/Dialogue';
import { Icone } from '../commun/ui/Icone';
import { LimiteErreur } from '../commun/ui/LimiteErreur';
import { TitreAjuste } from '../commun/ui/TitreAjuste';
import { MODULES, moduleParId } from '../donnees/catalogue';
import { useCoquille } from '../coquille/contexte';
import { BanniereDemandes } from '../equipe/BanniereDemandes';
import { BanniereConnexion } from '../secondaire/BanniereConnexion';
import { resoudreConflitWifi } from '../secondaire/session';
import { ECRANS, accesAutorise, type Ecran, type EtatNavigation } from './navigation';
import { EcranAccueil } from './EcranAccueil';
import { useEquipePrincipal } from './useEquipePrincipal';

const EcranModule = lazy(() => import('../modules/EcranModule').then((m) => ({ default: m.EcranModule })));
const EcranJournal = lazy(() => import('./EcranJournal').then((m) => ({ default: m.EcranJournal })));
const EcranEquipe = lazy(() => import('../equipe/EcranEquipe').then((m) => ({ default: m.EcranEquipe })));
const CarteSynchro = lazy(() => import('../synchro/CarteSynchro').then((m) => ({ default: m.CarteSynchro })));
const DialogueConflits = lazy(() =>
  import('../synchro/DialogueConflits').then((m) => ({ default: m.DialogueConflits })),
);
const EcranParametres = lazy(() =>
  import('./parametres/EcranParametres').then((m) => ({ default: m.EcranParametres })),
);
const EcranFormation = lazy(() => import('../formation/EcranFormation').then((m) => ({ default: m.EcranFormation })));
const EcranAide = lazy(() => import('../formation/EcranAide').then((m) => ({ default: m.EcranAide })));
const EcranAPropos = lazy(() => import('../formation/EcranAPropos').then((m) => ({ default: m.EcranAPropos })));
const EcranMisesAJour = lazy(() => import('../maj/EcranMisesAJour').then((m) => ({ default: m.EcranMisesAJour })));
const JournalNouveautes = lazy(() =>
  import('../formation/JournalNouveautes').then((m) => ({ default: m.JournalNouveautes })),
);

const NOM_APPLI = produit.nom;
const TEXTE_RAPPEL = 'Pensez à vérifier les mises à jour si vous le souhaitez';

function Pastille() {
  return <span className="v-pastille" title={TEXTE_RAPPEL} aria-label={TEXTE_RAPPEL} role="img" />;
}

interface Props {
  nav: EtatNavigation;
  barreContextuelle: ReactNode | null;
  surcouche: ReactNode | null;
  versionAccueil: string | null;
  fermerVersionAccueil: () => void;
  basculerTiroir: (quel: 'modules' | 'plus') => void;
  fermerTiroirs: () => void;
  continuerSaisie: () => void;
  quitterSansEnregistrer: () => void;
  /** The team server's state read at start-up (null when none was read). */
  etatWifiDemarrage: unknown;
  conflitResolu: () => void;
  reporterConflits: () => void;
}

interface Entree {
  cle: string;
  libelle: string;
  libelleCourt?: string;
  icone: string;
  actif?: boolean;
  rappel?: boolean;
  action: () => void;
}

export function Coquille(props: Props) {
  const { nav, fermerTiroirs, etatWifiDemarrage } = props;
  const c = useCoquille();
  const { disposition, telephone, capacites, modeSecondaire: secondaire } = c;
  const [laterale, setLaterale] = useState(true);
  // Defence in depth: a screen the session may not open is never drawn.
  const ecranAffiche: Ecran = accesAutorise(nav.ecran, capacites, secondaire) ? nav.ecran : 'accueil';
  const description = ECRANS[ecranAffiche];
  const module = moduleParId(nav.moduleId);

  const { resoudreConflitPrincipal } = useEquipePrincipal(secondaire, etatWifiDemarrage);

  // The reminder dot of the updates entries; a team device is offered no updates.
  const { definirRappelMaj } = c;
  useEffect(() => {
    if (secondaire) return;
    void import('../maj/rappel').then((m) => definirRappelMaj(m.rappelMiseAJourDu(Date.now())));
  }, [secondaire, definirRappelMaj]);

  // Escape closes an open drawer, like the back action.
  useEffect(() => {
    if (!nav.tiroirModules && !nav.tiroirPlus) return;
    const touche = (e: KeyboardEvent) => {
      if (e.key === 'Escape') {
        e.preventDefault();
        fermerTiroirs();
      }
    };
    window.addEventListener('keydown', touche);
    return () => window.removeEventListener('keydown', touche);
  }, [nav.tiroirModules, nav.tiroirPlus, fermerTiroirs]);

  const estActif = (ecran: Ecran, moduleId?: string) =>
    nav.ecran === ecran && (ecran !== 'module' || nav.moduleId === moduleId);

  const ecran = (cle: Ecran, libelle: string, icone: string, extra: Partial<Entree> = {}): Entree => ({
    cle,
    libelle,
    icone,
    actif: estActif(cle),
    action: () => c.ouvrirEcran(cle),
    ...extra,
  });
  const entreeModule = (m: (typeof MODULES)[number], court = false): Entree => ({
    cle: m.id,
    libelle: court ? m.nomCourt : m.nom,
    libelleCourt: m.nomCourt,
    icone: m.icone,
    actif: estActif('module', m.id),
    action: () => c.ouvrirModule(m.id),
  });
  const principal = !secondaire;
  const peutParametres = principal && capacites.peutGererParametres;
  const peutEquipe = principal && capacites.peutGererEquipe;
  const peutAudit = principal && capacites.peutVoirAudit;
  const themeSombre = c.theme === 'sombre';
  const entreeTheme: Entree = {
    cle: 'theme',
    libelle: themeSombre ? 'Mode clair' : 'Mode sombre',
    icone: themeSombre ? 'mode-clair' : 'mode-sombre',
    action: () => {
      c.basculerTheme();
      fermerTiroirs();
    },
  };

  const laterales: Entree[] = [
    ecran('accueil', 'Accueil', 'accueil'),
    ...MODULES.map((m) => entreeModule(m)),
    ...(peutEquipe ? [ecran('equipe', 'Équipe', 'equipe')] : []),
    ...(peutAudit ? [ecran('journal', 'Audit', 'journal')] : []),
    ecran('formation', 'Formation', 'formation'),
    ecran('aide', 'Aide', 'aide'),
    ...(principal
      ? [ecran('mises_a_jour', 'Mises à jour', 'rafraichir', { libelleCourt: 'MAJ', rappel: c.rappelMaj })]
      : []),
    ecran('apropos', 'À propos', 'info'),
  ];

  const outils = (plus: boolean): Entree[] => [
    ...(plus ? [ecran('accueil', 'Tableau de bord', 'accueil', { action: () => c.ouvrirEcran('accueil', true) })] : []),
    ...(peutParametres ? [ecran('parametres', 'Paramètres', 'parametres')] : []),
    ...(principal ? [ecran('mises_a_jour', 'Mises à jour & Nouveautés', 'rafraichir', { rappel: c.rappelMaj })] : []),
    ...(peutEquipe ? [ecran('equipe', 'Équipe & Wi-Fi', 'equipe')] : []),
    ...(peutAudit ? [ecran('journal', plus ? 'Audit SHA-256' : 'Journal SHA-256', 'journal')] : []),
    ecran('formation', 'Formation', 'formation'),
    ecran('aide', plus ? 'Aide' : 'Aide interactive', 'aide'),
    ecran('apropos', 'À propos', 'info'),
  ];
  const entreeVerrou = (court: boolean): Entree => ({
    cle: 'verrou',
    icone: 'cadenas',
    action: c.verrouiller,
    libelle: secondaire ? 'Déconnexion Wi-Fi' : court ? 'Verrouiller' : 'Verrouiller la session',
  });

  const rail = disposition === 'tablette';
  const avecLaterale = disposition !== 'telephone' && (rail || laterale);
  const barreBasse = telephone && description.barreBasse && (ecranAffiche !== 'module' || nav.sousVue === 'liste');

  let contenu: ReactNode;
  switch (ecranAffiche) {
    case 'accueil':
      contenu = (
        <EcranAccueil versionAccueil={props.versionAccueil} fermerVersionAccueil={props.fermerVersionAccueil} />
      );
      break;
    case 'module':
      contenu = <EcranModule key={`${module.id}-${nav.entree}`} module={module} />;
      break;
    case 'journal':
      contenu = <EcranJournal />;
      break;
    case 'parametres':
      contenu = <EcranParametres />;
      break;
    case 'equipe':
      contenu = <EcranEquipe synchro={<CarteSynchro />} />;
      break;
    case 'formation':
      contenu = <EcranFormation />;
      break;
    case 'aide':
      contenu = <EcranAide />;
      break;
    case 'apropos':
      contenu = <EcranAPropos />;
      break;
    case 'mises_a_jour':
      contenu = <EcranMisesAJour nouveautes={<JournalNouveautes />} />;
      break;
  }

  return (
    <div className={`v-app v-app--${disposition}${barreBasse ? ' v-app--barre-basse' : ''}`}>
      {c.modeFormation && (
        <div className="v-banniere v-banniere--formation" role="status">
          <Icone nom="formation" />
          <span>Mode formation — Données fictives isolées</span>
          <Bouton variante="secondaire" onClick={() => c.definirModeFormation(false)}>
            Revenir au mode opérationnel
          </Bouton>
        </div>
      )}
      {c.capacites.peutGererEquipe && !secondaire && <BanniereDemandes />}
      {secondaire && <BanniereConnexion />}
      <header className="v-entete">
        {rail && nav.ecran !== 'accueil' && (
          <Bouton variante="discret" icone="chevron-gauche" etiquette="Retour" title="Retour" onClick={c.retour} />
        )}
        {disposition !== 'bureau' && (
          <Bouton
            variante="discret"
            icone="menu"
            etiquette="Menu principal"
            title="Modules"
            aria-expanded={nav.tiroirModules}
            onClick={() => props.basculerTiroir('modules')}
          />
        )}
        {disposition === 'bureau' && (
          <Bouton
            variante="discret"
            icone={laterale ? 'masquer-menu' : 'afficher-menu'}
            etiquette={laterale ? 'Masquer menu' : 'Afficher menu'}
            title={laterale ? 'Masquer menu' : 'Afficher menu'}
            aria-expanded={laterale}
            onClick={() => setLaterale((v) => !v)}
          />
        )}
        <img className="v-entete__logo" src="icones/application.svg" alt="" width={30} height={30} />
        <h1 className="v-entete__titre">
          <TitreAjuste texte={NOM_APPLI} max={telephone ? 16.5 : 17} min={10} actif={telephone} />
        </h1>
        <div className="v-entete__droite">
          {!telephone && (
            <Bouton
              variante="discret"
              icone={themeSombre ? 'mode-clair' : 'mode-sombre'}
              etiquette="Changer de thème"
              title={themeSombre ? 'Mode clair' : 'Mode sombre'}
              onClick={c.basculerTheme}
            />
          )}
          {!telephone && peutParametres && (
            <Bouton
              variante="discret"
              icone="parametres"
              etiquette="Paramètres"
              title="Paramètres"
              onClick={() => c.ouvrirEcran('parametres')}
            />
          )}
          <Bouton
            variante="discret"
            icone="cadenas"
            etiquette={secondaire ? 'Déconnecter la session Wi-Fi' : 'Verrouiller la session'}
            title={secondaire ? `Déconnexion (${c.utilisateur})` : `Verrouiller (${c.utilisateur})`}
            onClick={c.verrouiller}
          />
        </div>
      </header>

      <div className="v-app__corps">
        {avecLaterale && (
          <nav className={`v-laterale${rail ? ' v-laterale--rail' : ''}`} aria-label="Navigation principale">
            <ul>
              {laterales.map((e) => (
                <li key={e.cle}>
                  <button
                    type="button"
                    className="v-laterale__entree"
                    aria-current={e.actif ? 'page' : undefined}
                    onClick={e.action}
                    title={rail ? e.libelle : undefined}
                  >
                    <Icone nom={e.icone} taille={rail ? 22 : 20} />
                    <span className="v-laterale__libelle">{rail ? (e.libelleCourt ?? e.libelle) : e.libelle}</span>
                    {e.rappel && <Pastille />}
                  </button>
                </li>
              ))}
            </ul>
          </nav>
        )}
        <main className="v-contenu" id="contenu">
          {description.barreContextuelle && (
            <div className="v-barre-ctx">
              {telephone ? (
                <Bouton
                  variante="discret"
                  icone="chevron-gauche"
                  etiquette="Retour"
                  title="Retour"
                  onClick={c.retour}
                />
              ) : (
                <Bouton variante="discret" icone="chevron-gauche" onClick={c.retour}>
                  Retour
                </Bouton>
              )}
              <h2 className="v-barre-ctx__titre">{description.titreDefaut}</h2>
              <div className="v-barre-ctx__extra">{props.barreContextuelle}</div>
              {description.boutonAccueil &&
                (telephone ? (
                  <Bouton
                    variante="discret"
                    icone="accueil"
                    etiquette="Accueil"
                    title="Accueil"
                    onClick={() => c.ouvrirEcran('accueil', true)}
                  />
                ) : (
                  <Bouton variante="discret" icone="accueil" onClick={() => c.ouvrirEcran('accueil', true)}>
                    Accueil
                  </Bouton>
                ))}
            </div>
          )}
          <LimiteErreur
            cle={`${ecranAffiche}-${nav.moduleId}-${nav.entree}`}
            retourAccueil={() => c.ouvrirEcran('accueil', true)}
          >
            <Suspense fallback={<p className="v-attente">Chargement...</p>}>{contenu}</Suspense>
          </LimiteErreur>
        </main>
      </div>

      {barreBasse && (
        <nav className="v-barre-basse" aria-label="Navigation mobile">
          {MODULES.slice(0, 3).map((m) => {
            const e = entreeModule(m, true);
            return (
              <button
                key={e.cle}
                type="button"
                className="v-barre-basse__entree"
                aria-current={e.actif ? 'page' : undefined}
                onClick={e.action}
              >
                <Icone nom={e.icone} />
                <span>{e.libelle}</span>
              </button>
            );
          })}
          <button
            type="button"
            className="v-barre-basse__entree"
            aria-expanded={nav.tiroirPlus}
            onClick={() => props.basculerTiroir('plus')}
          >
            <Icone nom="bouton-plus" />
            <span>Plus</span>
          </button>
        </nav>
      )}

      {nav.tiroirModules && (
        <Tiroir
          nom="Menu principal"
          titre="Modules"
          fermer={fermerTiroirs}
          sections={[
            {
              titre: 'Navigation',
              entrees: [
                ecran('accueil', 'Tableau de bord', 'accueil', { action: () => c.ouvrirEcran('accueil', true) }),
              ],
            },
            { titre: 'Modules métier', entrees: MODULES.map((m) => entreeModule(m)) },
            { titre: 'Compte, Outils & Administration', entrees: outils(false) },
            { titre: 'Session & Affichage', entrees: [entreeTheme, entreeVerrou(false)] },
          ]}
        />
      )}
      {nav.tiroirPlus && (
        <Tiroir
          nom="Menu Plus"
          titre="Plus"
          fermer={fermerTiroirs}
          sections={[
            { titre: 'Autres modules', entrees: MODULES.slice(3).map((m) => entreeModule(m)) },
            { titre: 'Compte, Outils & Administration', entrees: outils(true) },
            { titre: 'Affichage & Session', entrees: [entreeTheme, entreeVerrou(true)] },
          ]}
        />
      )}

      <Dialogue
        ouvert={nav.enAttente !== null}
        nom="Quitter le formulaire en cours"
        titre="Modifications non enregistrées"
        onFermer={props.continuerSaisie}
        actions={
          <>
            <Bouton variante="danger" onClick={props.quitterSansEnregistrer}>
              Quitter sans enregistrer
            </Bouton>
            <Bouton variante="primaire" autoFocus onClick={props.continuerSaisie}>
              Continuer la saisie
            </Bouton>
          </>
        }
      >
        <p>
          Un formulaire en cours comporte des modifications non enregistrées. Voulez-vous rester sur ce formulaire ou
          quitter sans enregistrer ?
        </p>
      </Dialogue>
      {c.conflits.length > 0 && !c.conflitsReportes && (
        <Suspense fallback={null}>
          <DialogueConflits
            resolu={props.conflitResolu}
            reporter={props.reporterConflits}
            resoudreWifi={secondaire ? resoudreConflitWifi : resoudreConflitPrincipal}
          />
        </Suspense>
      )}
      {props.surcouche}
    </div>
  );
}

function Tiroir({
  nom,
  titre,
  fermer,
  sections,
}: {
  nom: string;
  titre: string;
  fermer: () => void;
  sections: { titre: string; entrees: Entree[] }[];
}) {
  const ref = useRef<HTMLElement>(null);
  // Focus moves into the drawer and goes back where it was when the drawer closes.
  useEffect(() => {
    const avant = document.activeElement as HTMLElement | null;
    ref.current?.querySelector<HTMLButtonElement>('.v-tiroir__entree')?.focus();
    return () => {
      if (avant && avant.isConnected) avant.focus();
    };
  }, []);
  return (
    <>
      <div className="v-tiroir-fond" onClick={fermer} aria-hidden="true" />
      <nav ref={ref} className="v-tiroir" aria-label={nom}>
        <div className="v-tiroir__barre">
          <Bouton variante="discret" icone="chevron-gauche" onClick={fermer}>
            Retour
          </Bouton>
          <strong className="v-tiroir__titre">{titre}</strong>
          <Bouton variante="discret" icone="fermer" onClick={fermer}>
            Fermer
          </Bouton>
        </div>
        {sections.map((s) => (
          <section key={s.titre} className="v-tiroir__section">
            <h3>{s.titre}</h3>
            <ul>
              {s.entrees.map((e) => (
                <li key={e.cle}>
                  <button
                    type="button"
                    className="v-tiroir__entree"
                    aria-current={e.actif ? 'page' : undefined}
                    onClick={e.action}
                  >
                    <Icone nom={e.icone} />
                    <span>{e.libelle}</span>
                    {e.rappel && <Pastille />}
                  </button>
                </li>
              ))}
            </ul>
          </section>
        ))}
      </nav>
    </>
  );
}
